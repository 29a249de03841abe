// The Extract command on the real dialog: save dialog, boxes, status text, messages.
#include <sys/stat.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

#include "extractor/app/cextractordlg.h"
#include "extractor/app/message_box.h"
#include "platform/error.h"
#include "platform/fault.h"
#include "platform/paths.h"
#include "tests/extractor/gui_support.h"
#include "tests/extractor/hostile_tree.h"
#include "tests/support/temp_tree.h"

using gui_support::ExpandTo;
using gui_support::ModalDriver;
using testing_support::ReadFile;
using testing_support::TempTree;

namespace {

// Types `path` into the save dialog's name field and presses Enter, as a user would.
void Choose(QFileDialog* dialog, const std::string& path) {
  // Looks the name field up by its object name; if it is not there, nothing is typed and the
  // dialog is left open for the driver to deal with.
  auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
  if (!edit) return;
  edit->setText(QString::fromStdString(path));
  // Enter accepts through the dialog itself, so its default suffix and its overwrite question
  // apply to the typed path, as the tests below expect.
  QTest::keyClick(edit, Qt::Key_Return);
}

// The texts a label shows each time it is painted.
class PaintedTexts : public QObject {
 public:
  // Watches the label through an event filter. texts_ grows only on the thread that paints, while
  // last_ and lastAt_ are also read by WaitForPainted from other threads under mutex_.
  explicit PaintedTexts(QLabel* label) : label_(label) { label->installEventFilter(this); }
  const QStringList& texts() const { return texts_; }

  /// From any thread: waits until the text last painted contains `part` and has been on the
  /// screen for `quiet` (so that a new text is due to be shown). Gives up after a while: the
  /// thread that paints may itself be waiting for the caller.
  void WaitForPainted(const QString& part, std::chrono::milliseconds quiet) const {
    // Two seconds at most: on timeout it returns as if the text had been seen, so a missed paint
    // slows the caller instead of blocking it for good.
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (Clock::now() < deadline) {
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Both must hold: with quiet at 60 ms, a text painted at time 0 satisfies the wait from 60
        // ms on, unless a newer paint has replaced it in the meantime.
        if (last_.contains(part) && Clock::now() - lastAt_ >= quiet) return;
      }
      // The lock is released before sleeping, so the filter can record the next paint during the
      // pause.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

 protected:
  // Runs on the label's thread for each of its events. Only paints are recorded, so a text that is
  // set and then replaced between two paints never appears.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == label_ && event->type() == QEvent::Paint) {
      // Appended outside the lock, so texts() may be read only on the painting thread, as the
      // message box step below does.
      texts_ << label_->text();
      const std::lock_guard<std::mutex> lock(mutex_);
      last_ = label_->text();
      lastAt_ = Clock::now();
    }
    // Returning false lets the label paint as usual.
    return false;
  }

 private:
  using Clock = std::chrono::steady_clock;
  QLabel* label_;
  QStringList texts_;
  // Mutable so that the const WaitForPainted can lock it.
  mutable std::mutex mutex_;
  QString last_;
  // Until the first paint this is a default time point and last_ is empty, so a wait for any
  // non-empty part keeps polling.
  Clock::time_point lastAt_;
};

}  // namespace

// Each private slot is one test, run by QTest against a real CExtractorDlg, with a ModalDriver
// answering the windows it opens through the steps queued with Then.
class ExtractTest : public QObject {
  Q_OBJECT

  QCheckBox* Box(CExtractorDlg& dlg, const char* name) {
    // Looks a check box up by its object name; a wrong name gives null.
    return dlg.findChild<QCheckBox*>(QString::fromUtf8(name));
  }
  QPushButton* ExtractButton(CExtractorDlg& dlg) {
    return dlg.findChild<QPushButton*>("IDC_EXTRACT");
  }

  // A dialog showing the fixture's folder selected.
  void Open(CExtractorDlg& dlg, const std::string& folder) {
    // The dialog must be shown and exposed before the tree is expanded and the folder is made
    // current, since the current item is what Extract works on.
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QTreeWidgetItem* item = ExpandTo(dlg, folder);
    QVERIFY(item);
    dlg.m_tree->setCurrentItem(item);
  }

 private slots:
  // With no folder chosen, neither the button nor Enter in the tree may open a window, touch the
  // count or close the dialog.
  void extractOnTheRootDoesNothing() {
    CExtractorDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    ModalDriver driver;  // no step: any window that opens is a failure
    // A marker: a run would reset the count, as the other tests show it ending at 0.
    dlg.m_nCount = 5;
    QTest::mouseClick(ExtractButton(dlg), Qt::LeftButton);
    QTest::keyClick(dlg.m_tree, Qt::Key_Return);
    // Gives any window that was going to open time to appear before the driver is checked.
    QTest::qWait(400);
    QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join("; ")));
    QCOMPARE(dlg.m_nCount, 5);
    QVERIFY(dlg.isVisible());
  }

  void extractWritesTheListThroughTheSaveDialog() {
    TempTree t;
    // The hidden .h.txt is left out because the hidden box stays cleared. The list out.txt is
    // written into the walked folder, so it is listed too.
    t.file("b.txt").file("sub/a.doc").file(".h.txt");
    CExtractorDlg dlg;
    Open(dlg, t.root());
    // Clicking toggles: subfolders and full paths go on, while extensions and hidden names stay
    // off.
    QTest::mouseClick(Box(dlg, "IDC_SUBFOLDERS"), Qt::LeftButton);
    QTest::mouseClick(Box(dlg, "IDC_FULL_PATH"), Qt::LeftButton);

    ModalDriver driver;
    QStringList seen;
    driver.Then<QFileDialog>([&](QFileDialog* d) {
      // Records the dialog's setup in a fixed order that is compared below.
      seen << d->defaultSuffix() << d->nameFilters() << d->selectedNameFilter();
      if (auto* edit = d->findChild<QLineEdit*>("fileNameEdit")) seen << edit->text();
      seen << (d->acceptMode() == QFileDialog::AcceptSave ? "save" : "open");
      seen << (d->testOption(QFileDialog::DontConfirmOverwrite) ? "no prompt" : "prompt");
      Choose(d, t.path("out"));  // the default suffix makes it out.txt
    });
    QString status, caption, text;
    bool enabledDuringMessage = false, noIcon = false;
    std::int32_t countDuringMessage = -1;
    driver.Then<QMessageBox>([&](QMessageBox* box) {
      status = dlg.m_status->text();
      caption = box->windowTitle();
      text = box->text();
      // Passes only for a box with no icon and a single Ok button.
      noIcon = box->icon() == QMessageBox::NoIcon && box->standardButtons() == QMessageBox::Ok;
      // Taken while the message is up: the button is already enabled again, and the count still
      // holds the run's total.
      enabledDuringMessage = ExtractButton(dlg)->isEnabled();
      countDuringMessage = dlg.m_nCount;
      box->button(QMessageBox::Ok)->click();
    });
    QTest::mouseClick(ExtractButton(dlg), Qt::LeftButton);
    QTRY_VERIFY(driver.Done());
    QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join("; ")));

    // In order: the suffix, both filters, the selected filter, the pre-filled name, save mode, and
    // the overwrite question kept.
    QCOMPARE(seen, (QStringList{"txt", "文本文件(*.txt)", "所有文件(*.*)", "文本文件(*.txt)",
                                "*.txt", "save", "prompt"}));
    QCOMPARE(text, QString("提取完毕！"));
    QCOMPARE(caption, AppName());
    // AppName gives this test executable's name here.
    QCOMPARE(caption, QString("extractor_extract_test"));
    QVERIFY(noIcon);
    QVERIFY(enabledDuringMessage);
    // Three lines: b.txt, out.txt and sub/a.doc; the hidden file is not counted.
    QCOMPARE(countDuringMessage, 3);
    QCOMPARE(status, QString::fromStdString(t.path("sub/a.doc")));  // the last path met
    // Once the message closes, the status is cleared and the count is reset.
    QCOMPARE(dlg.m_status->text(), QString());
    QCOMPARE(dlg.m_nCount, 0);
    // Full paths without the extension; out.txt lists itself as out.
    QCOMPARE(ReadFile(t.path("out.txt")),
             hostile::ListBytes({t.path("b"), t.path("out"), t.path("sub/a")}));
  }

  void existingFileIsReplacedAfterTheQuestion() {
    TempTree t;
    // The old file is longer than the new list, so an exact byte comparison shows that none of its
    // old bytes remain.
    t.file("in/a.txt").file("old.txt", std::string(3000, 'x'));
    CExtractorDlg dlg;
    Open(dlg, t.path("in"));
    ModalDriver driver;
    driver.Then<QFileDialog>([&](QFileDialog* d) { Choose(d, t.path("old.txt")); });
    bool asked = false;
    // The first box is the overwrite question and the second is the done message.
    driver.Then<QMessageBox>([&](QMessageBox* question) {
      asked = question->text().contains("old.txt");
      question->button(QMessageBox::Yes)->click();
    });
    driver.Then<QMessageBox>([&](QMessageBox* done) { done->accept(); });
    QTest::mouseClick(ExtractButton(dlg), Qt::LeftButton);
    QTRY_VERIFY(driver.Done());
    QVERIFY(driver.failures().isEmpty());
    QVERIFY(asked);
    QCOMPARE(ReadFile(t.path("old.txt")), hostile::ListBytes({"a"}));
  }

  // Extracting to a FIFO nobody reads: the dialog waits in a box of its own, and 取消 gives up
  // with nothing more to say.
  void extractingToAFifoWithoutAReaderCanBeCancelled() {
    TempTree t;
    t.file("in/a.txt");
    // With nobody reading the FIFO, the list written into it cannot be taken up.
    QCOMPARE(mkfifo(t.path("fifo.txt").c_str(), 0600), 0);
    CExtractorDlg dlg;
    Open(dlg, t.path("in"));
    ModalDriver driver;
    driver.Then<QFileDialog>([&](QFileDialog* d) { Choose(d, t.path("fifo.txt")); });
    driver.Then<QMessageBox>([&](QMessageBox* question) {
      // Clicks Yes only if the box offers one.
      if (QAbstractButton* yes = question->button(QMessageBox::Yes)) yes->click();
    });
    bool waited = false;
    // The wait box; cancelling it is the only answer the test gives.
    driver.Then<QProgressDialog>([&](QProgressDialog* wait) {
      waited = true;
      wait->cancel();
    });
    QTest::mouseClick(ExtractButton(dlg), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(driver.Done(), 20000);
    QVERIFY(waited);
    QTest::qWait(200);  // no message comes after the box
    QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join("; ")));
    // After cancelling, the dialog is ready for another run.
    QVERIFY(ExtractButton(dlg)->isEnabled());
  }

  void boxesAreReadWhenTheExtractionStarts() {
    TempTree t;
    t.file("a.txt").file("s/b.txt").file("s/t/c.txt");
    TempTree out;
    CExtractorDlg dlg;
    Open(dlg, t.root());
    QTest::mouseClick(Box(dlg, "IDC_SUBFOLDERS"), Qt::LeftButton);
    ModalDriver driver;
    driver.Then<QFileDialog>([&](QFileDialog* d) {
      // Changed while the save dialog is up, which is still before the run starts, so extensions
      // are kept in the list.
      QTest::mouseClick(Box(dlg, "IDC_EXTENSION"), Qt::LeftButton);  // still before the start
      Choose(d, out.path("l.txt"));
    });
    bool stillOpen = false, enabledDuringWalk = true;
    driver.Then<QMessageBox>([&](QMessageBox* box) {
      stillOpen = dlg.isVisible();
      box->accept();
    });
    // Once the work has begun (the list is being created), the boxes change and Esc is
    // pressed: neither may touch this run.
    platform::ScopedFault meddle([&](platform::Op op, std::string_view) {
      // The creation of the output is the point at which the run has certainly begun.
      if (op == platform::Op::CreateFile) {
        // The button must already be disabled here.
        enabledDuringWalk = ExtractButton(dlg)->isEnabled();
        Box(dlg, "IDC_SUBFOLDERS")->setChecked(false);
        Box(dlg, "IDC_EXTENSION")->setChecked(false);
        Box(dlg, "IDC_FULL_PATH")->setChecked(true);
        // Esc would close a dialog; stillOpen checks that this one stayed open through the run.
        QTest::keyClick(&dlg, Qt::Key_Escape);
      }
      // Zero injects no error, so every operation goes ahead.
      return 0;
    });
    QTest::mouseClick(ExtractButton(dlg), Qt::LeftButton);
    QTRY_VERIFY(driver.Done());
    QVERIFY(driver.failures().isEmpty());
    QVERIFY(stillOpen);
    QVERIFY(!enabledDuringWalk);
    // Subfolders are still walked, extensions are kept and names are bare: the settings at the
    // start count, not the ones made during the walk.
    QCOMPARE(ReadFile(out.path("l.txt")), hostile::ListBytes({"a.txt", "b.txt", "c.txt"}));
  }

  void enterRunsExtractFromEveryControlAndCancelWritesNothing() {
    TempTree t;
    t.file("a.txt");
    CExtractorDlg dlg;
    Open(dlg, t.root());
    // Enter on any of these, including the two other boxes and the button, must open the save
    // dialog exactly once.
    const char* controls[] = {"IDC_TREE",      "IDC_FULL_PATH", "IDC_SUBFOLDERS",
                              "IDC_EXTENSION", "IDC_EXTRACT",   "IDC_HIDDEN"};
    for (const char* name : controls) {
      ModalDriver driver;
      int asked = 0;
      driver.Then<QFileDialog>([&](QFileDialog* d) {
        ++asked;
        // Rejecting is the user cancelling, which must write nothing and leave the count at 0.
        d->reject();
      });
      QWidget* control = dlg.findChild<QWidget*>(name);
      control->setFocus();
      QTest::keyClick(control, Qt::Key_Return);
      QTRY_VERIFY2(driver.Done(), name);
      QVERIFY(driver.failures().isEmpty());
      QCOMPARE(asked, 1);
      QCOMPARE(dlg.m_nCount, 0);
    }
    // Only a.txt is in the folder after all six cancelled runs.
    QCOMPARE(platform::Folder::Open(t.root()).List().size(), 1u);  // nothing written
  }

  void failureToCreateOrWriteTheListIsReportedInsteadOfDone() {
    struct Case {
      platform::Op op;
      int err;
      const char* before;
      const char* after;
    };
    // The expected text is before, then the output path, then after, then the system's message for
    // err.
    const Case cases[] = {
        {platform::Op::CreateFile, EACCES, "无法创建文件“", "”："},
        {platform::Op::WriteFile, ENOSPC, "写入文件“", "”失败，名单不完整："},
    };
    for (const Case& c : cases) {
      TempTree t;
      t.file("a.txt");
      CExtractorDlg dlg;
      Open(dlg, t.root());
      platform::ScopedFault deny(
          [&c](platform::Op op, std::string_view) { return op == c.op ? c.err : 0; });
      ModalDriver driver;
      driver.Then<QFileDialog>([&](QFileDialog* d) { Choose(d, t.path("l.txt")); });
      QString text;
      QMessageBox::Icon icon = QMessageBox::NoIcon;
      driver.Then<QMessageBox>([&](QMessageBox* box) {
        text = box->text();
        icon = box->icon();
        box->accept();
      });
      QTest::mouseClick(ExtractButton(dlg), Qt::LeftButton);
      QTRY_VERIFY(driver.Done());
      QVERIFY(driver.failures().isEmpty());
      QCOMPARE(text, QString::fromStdString(c.before + t.path("l.txt") + c.after +
                                            platform::SystemMessage(c.err)));
      QCOMPARE(icon, QMessageBox::Warning);
      // After a failure the dialog is back to idle, just as after a success.
      QVERIFY(ExtractButton(dlg)->isEnabled());
      QCOMPARE(dlg.m_status->text(), QString());
      QCOMPARE(dlg.m_nCount, 0);
    }
  }

  void hostileNamesGiveOneLineEachAndUnreadableFoldersAreNamed() {
    TempTree t, out;
    hostile::MakeNames(t);
    t.file("e/x.txt");
    // The folder that the walk will be refused.
    const std::string denied = t.path("e");
    CExtractorDlg dlg;
    Open(dlg, t.root());
    // All four boxes on.
    for (const char* box : {"IDC_FULL_PATH", "IDC_SUBFOLDERS", "IDC_EXTENSION", "IDC_HIDDEN"}) {
      QTest::mouseClick(Box(dlg, box), Qt::LeftButton);
    }
    // Only opening e fails; the walk goes on and names e in the done message.
    platform::ScopedFault deny([&denied](platform::Op op, std::string_view path) {
      return op == platform::Op::OpenFolder && path == denied ? EACCES : 0;
    });
    QString text, status;
    // One full run through the save dialog and the done message, keeping the message text and the
    // status shown with it.
    const auto extract = [&](const std::string& list) {
      ModalDriver driver;
      driver.Then<QFileDialog>([&](QFileDialog* d) { Choose(d, list); });
      driver.Then<QMessageBox>([&](QMessageBox* box) {
        text = box->text();
        status = dlg.m_status->text();
        box->accept();
      });
      QTest::mouseClick(ExtractButton(dlg), Qt::LeftButton);
      QTRY_VERIFY(driver.Done());
      QVERIFY(driver.failures().isEmpty());
    };

    extract(out.path("all.txt"));
    QCOMPARE(ReadFile(out.path("all.txt")),
             hostile::ListBytes(hostile::Rooted(hostile::NamesWithEverything(), t.root())));
    QCOMPARE(text,
             QString::fromStdString("提取完毕！\n\n以下文件夹无法读取，其中的文件不在名单中：\n" +
                                    denied + "：" + platform::SystemMessage(EACCES)));
    // The status holds the last path met, left on screen until the message closes.
    QCOMPARE(status, QString::fromStdString(t.path("报告 二〇二四.docx")));

    // The folder whose name holds a line feed, chosen in the tree.
    dlg.m_tree->currentItem()->setExpanded(true);
    // Looked up by its real name; the tree shows the line feed as ?.
    QTreeWidgetItem* odd = gui_support::ChildNamed(dlg.m_tree->currentItem(), "d\nir");
    QVERIFY(odd);
    QCOMPARE(odd->text(0), QString("d?ir"));
    dlg.m_tree->setCurrentItem(odd);
    extract(out.path("odd.txt"));
    // The list line replaces the line feed with ?, just as the tree does.
    QCOMPARE(ReadFile(out.path("odd.txt")), hostile::ListBytes({t.path("d?ir/inner.txt")}));
    // There is no refused folder below this one, so the message is the plain done message.
    QCOMPARE(text, QString("提取完毕！"));
    QCOMPARE(status, QString::fromStdString(t.path("d?ir/inner.txt")));
  }

  void statusTextIsRepaintedWhileALongWalkRuns() {
    TempTree t, out;
    // f100 to f139 have three digits each, so the number after the prefix parses as a whole.
    for (int i = 0; i < 40; ++i) t.file("f" + std::to_string(100 + i) + "/a.txt");
    CExtractorDlg dlg;
    Open(dlg, t.root());
    QTest::mouseClick(Box(dlg, "IDC_SUBFOLDERS"), Qt::LeftButton);
    PaintedTexts painted(dlg.m_status);
    // Folder f<n> is opened only once the status has shown f<n-1> and a repaint is due again,
    // so the walk lasts for many repaint intervals, whatever the machine's load and however
    // many threads read ahead.
    const std::string prefix = t.path("f");
    platform::ScopedFault paced([&](platform::Op op, std::string_view path) {
      // Only the opening of one of the f folders is paced; prefix is the root plus /f.
      if (op != platform::Op::OpenFolder || path.substr(0, prefix.size()) != prefix) return 0;
      // For example, root/f105 gives 105, and the wait below is for root/f104 to have been painted
      // and held for 60 ms.
      const int n = std::stoi(std::string(path.substr(prefix.size())));
      // f100 is the first folder, so it has nothing to wait for.
      if (n > 100) {
        painted.WaitForPainted(QString::fromStdString(prefix + std::to_string(n - 1)),
                               std::chrono::milliseconds(60));
      }
      return 0;
    });
    ModalDriver driver;
    driver.Then<QFileDialog>([&](QFileDialog* d) { Choose(d, out.path("l.txt")); });
    QStringList duringWalk;
    driver.Then<QMessageBox>([&](QMessageBox* box) {
      duringWalk = painted.texts();
      box->accept();
    });
    QTest::mouseClick(ExtractButton(dlg), Qt::LeftButton);
    QTRY_VERIFY(driver.Done());
    QVERIFY(driver.failures().isEmpty());
    // Drops repeated paints and the empty text shown before and after the walk.
    duringWalk.removeDuplicates();
    duringWalk.removeAll(QString());
    // Different paths were on screen before the walk ended (the last one may come after).
    QVERIFY2(duringWalk.size() >= 3, qPrintable(duringWalk.join(" | ")));
    for (const QString& text : duringWalk)
      QVERIFY(text.startsWith(QString::fromStdString(t.root())));
  }
};

// Creates the application object and runs every private slot of ExtractTest.
QTEST_MAIN(ExtractTest)
#include "extract_test.moc"
