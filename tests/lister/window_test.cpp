/*
 * Shows the main window, waits until it is exposed, checks its title against the core caption,
 * then closes and deletes it.
 */
#include <QtTest>

#include "lister/app/tfmain.h"
#include "lister/core/caption.h"

class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  void opensWithCaptionAndCloses() {
    auto* window = new TFMain;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->windowTitle(), QString::fromStdString(lister::WindowCaption()));
    QVERIFY(window->close());
    delete window;
  }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
