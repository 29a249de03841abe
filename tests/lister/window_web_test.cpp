// The window's web parts: the stylesheet written at start-up, the preview of the last run on
// the "网页" tab, and a start-up whose stylesheet cannot be written.
#include <QtTest>

#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QWebEngineView>
#include <cerrno>

#include "lister/app/directory_list_box.h"
#include "lister/app/tfmain.h"
#include "lister/app/web_preview.h"
#include "lister/core/caption.h"
#include "lister/core/stylesheet.h"
#include "platform/fault.h"
#include "platform/file_writer.h"
#include "platform/paths.h"
#include "tests/lister/web_engine_support.h"
#include "tests/support/temp_tree.h"

using testing_support::ReadFile;
using testing_support::TempTree;

class WindowWebTest : public QObject {
  Q_OBJECT

  TempTree data;  // the windows' data folder

  // Path of a file in the data folder that every test here shares, so each test that needs a
  // missing tree.xml removes it first.
  std::string dataFile(const char* name) const { return data.path(name); }

 private slots:
  void startUpWritesTheStylesheetOnlyWhenMissing() {
    std::remove(dataFile("tree.xsl").c_str());
    { TFMain window(data.root()); }
    QCOMPARE(ReadFile(dataFile("tree.xsl")), std::string(lister::CarriedStylesheet()));
    // The second window starts with a tree.xml already present, so start-up must leave the edited
    // content as it is.
    platform::WriteWholeFile(dataFile("tree.xsl"), "edited");
    { TFMain window(data.root()); }
    QCOMPARE(ReadFile(dataFile("tree.xsl")), std::string("edited"));
    std::remove(dataFile("tree.xsl").c_str());
  }

  void stylesheetThatCannotBeWrittenIsSaidAndTheWindowOpens() {
    std::remove(dataFile("tree.xsl").c_str());
    QString text;
    QTimer closer;
    // A modal box would hold the test; every 20 ms this records the text of whatever modal box is
    // up and accepts it.
    QObject::connect(&closer, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        text = box->text();
        box->accept();
      }
    });
    closer.start(20);
    // Only creating tree.xml fails, with EROFS, so the message must name that path and the
    // system's text for a read-only file system.
    platform::ScopedFault fault([](platform::Op op, std::string_view path) {
      return op == platform::Op::CreateFile && path.ends_with("tree.xsl") ? EROFS : 0;
    });
    TFMain window(data.root());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(text, QString::fromStdString("Cannot create file \"" + dataFile("tree.xsl") +
                                              "\". Read-only file system"));
    // The failed create leaves no file behind.
    QVERIFY(!platform::Exists(dataFile("tree.xsl")));
  }

  void webTabShowsTheLastRun() {
    TempTree t;
    t.file("root/a.txt").folder("root/empty");
    TFMain window(data.root());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.DirectoryListBox1->SetDirectory(t.path("root"));
    QTest::mouseClick(window.Button2, Qt::LeftButton);
    // Button2 being enabled again is taken as the end of the run.
    QTRY_VERIFY(window.Button2->isEnabled());
    QWebEngineView* view = window.preview->WebBrowser2();
    // The page loads when tab 1 becomes current, so the switch happens inside LoadAndWait, which
    // waits for that load.
    QVERIFY(
        web_engine_support::LoadAndWait(view, [&] { window.PageControl1->setCurrentIndex(1); }));
    const auto labels = web_engine_support::Run(
        view, "Array.from(document.querySelectorAll('span.clsLabel')).map(e => e.title).join('|')");
    // Each title ends in a space; the folders show their full path, the file only its name, in
    // tree order.
    QCOMPARE(labels.toString(),
             QString::fromStdString(t.path("root") + " |a.txt |" + t.path("root/empty") + " "));
  }
};

QTEST_MAIN(WindowWebTest)
#include "window_web_test.moc"
