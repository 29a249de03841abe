#include <QtTest>

#include "extractor/app/cextractordlg.h"

class DialogTest : public QObject {
  Q_OBJECT

 private slots:
  void opensWithCaptionAndCloses() {
    CExtractorDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.windowTitle(), QString("Velloran 1.0"));
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
  }
};

QTEST_MAIN(DialogTest)
#include "dialog_test.moc"
