// Ramivue's window from a user's seat, under Xvfb: the keyboard (Tab out of the pane, Enter,
// the shortcuts), the status line's counts and states, the chosen folder shown in the list and
// the status line, the smallest window, the pane's column after a run, and a folder of many
// entries.
#include <QTimer>
#include <QtTest>

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <functional>
#include <thread>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "lister/app/directory_list_box.h"
#include "lister/app/drive_combo_box.h"
#include "lister/app/status_line.h"
#include "lister/app/tfmain.h"
#include "lister/app/user_prompts.h"
#include "lister/pane/line_pane.h"
#include "platform/fault.h"
#include "platform/paths.h"
#include "tests/lister/run_support.h"
#include "tests/lister/window_fixture.h"
#include "tests/support/file_system.h"
#include "tests/support/temp_tree.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempTree;

// Where screenshots go when RAMIVUE_SHOTS names a folder (they are looked at, not compared).
void Shot(QWidget* widget, const char* name) {
  const QByteArray folder = qgetenv("RAMIVUE_SHOTS");
  if (!folder.isEmpty()) widget->grab().save(QString::fromUtf8(folder) + "/" + name + ".png");
}

// Bytes the process holds from malloc now (0 where the C library cannot say).
std::size_t HeapInUse() {
#ifdef __GLIBC__
  return mallinfo2().uordblks;
#else
  return 0;
#endif
}

const QRegularExpression kDone(
    QString::fromUtf8("^完成：(\\d+) 个文件夹，(\\d+) 个文件，用时 \\d+\\.\\d 秒$"));

}  // namespace

class WindowUseTest : public QObject, protected WindowFixture {
  Q_OBJECT

 private:
  std::string expected() const {
    return testing_support::RunOn(root, lister::FixedRunOptions(), "").text;
  }
  void activate() {
    // Without a window manager the request to activate can be lost; it is repeated.
    QTRY_VERIFY_WITH_TIMEOUT((window->activateWindow(), window->isActiveWindow()), 20000);
  }
  void focus(QWidget* widget) {
    widget->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(widget->hasFocus());
  }

 private slots:
  void init() { QVERIFY(OpenWindow()); }
  void cleanup() { CloseWindow(); }

  void tabLeavesThePaneAndCtrlTabTypesATab() {
    activate();
    LinePane* text = window->RichEdit1;
    focus(text);
    QTest::keyClicks(text, "abc");
    QTest::keyClick(text, Qt::Key_Tab);
    QVERIFY(!text->hasFocus());
    QCOMPARE(text->Text(), QString("abc"));
    focus(text);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(!text->hasFocus());
    focus(text);
    QTest::keyClick(text, Qt::Key_Tab, Qt::ControlModifier);
    QVERIFY(text->hasFocus());
    QCOMPARE(text->Text(), QString("abc\t"));
  }

  void enterInTheMaskOrAGlyphEditStarts() {
    activate();
    window->eFileType->setText("*.txt");
    focus(window->eFileType);
    QTest::keyClick(window->eFileType, Qt::Key_Return);
    QCOMPARE(pane(), expected());

    // An emptied glyph edit takes its default back before the run, as leaving it would.
    window->RichEdit1->Clear();
    focus(window->EditH);
    window->EditH->clear();
    QTest::keyClick(window->EditH, Qt::Key_Enter);
    QCOMPARE(window->EditH->text(), QString::fromUtf8("─"));
    QCOMPARE(pane(), expected());
  }

  void shortcutsStartStopAndSave() {
    activate();
    struct {
      QKeySequence key;
    } const starts[] = {{Qt::Key_F5}, {Qt::CTRL | Qt::Key_R}};
    for (const auto& s : starts) {
      window->RichEdit1->Clear();
      focus(window->cbPath);
      QTest::keySequence(window.get(), s.key);
      QCOMPARE(pane(), expected());
    }
    // Esc during a run stops it; idle, it does nothing.
    const auto esc = atEntering("sub", [&] { QTest::keyClick(window->cbSpace, Qt::Key_Escape); });
    QTest::keyClick(window->cbPath, Qt::Key_F5);
    QVERIFY(QString::fromStdString(pane()).contains("sub"));
    QVERIFY(!QString::fromStdString(pane()).contains("e.txt"));
    QVERIFY(window->statusLine->State().startsWith(QString::fromUtf8("已停止：")));
    QTest::keyClick(window->cbPath, Qt::Key_Escape);
    QTest::keyClick(window->cbPath, Qt::Key_F5);
    QCOMPARE(pane(), expected());

    const std::string saved = tree->path("saved.txt");
    prompts.saveName = QString::fromStdString(saved);
    QTest::keySequence(window.get(), QKeySequence(Qt::CTRL | Qt::Key_S));
    QCOMPARE(ReadFile(saved), pane());

    QVERIFY(window->Button2->toolTip().contains("F5"));
    QVERIFY(window->Button2->toolTip().contains("Ctrl+R"));
    QVERIFY(window->stop->toolTip().contains("Esc"));
    QVERIFY(window->Button1->toolTip().contains("Ctrl+S"));
  }

  // The counts against the run's output, with what the options leave out.
  void statusLineCountsTheRun_data() {
    QTest::addColumn<QString>("mask");
    QTest::addColumn<bool>("hideFiles");
    QTest::addColumn<int>("folders");
    QTest::addColumn<int>("files");
    QTest::newRow("every file") << "*.*" << false << 3 << 5;
    QTest::newRow("a mask") << "a*" << false << 3 << 1;
    QTest::newRow("no files") << "*.*" << true << 3 << 0;
  }
  void statusLineCountsTheRun() {
    QFETCH(QString, mask);
    QFETCH(bool, hideFiles);
    QFETCH(int, folders);
    QFETCH(int, files);
    window->eFileType->setText(mask);
    window->cbPath->setChecked(hideFiles);
    QTest::mouseClick(window->Button2, Qt::LeftButton);
    const QRegularExpressionMatch done = kDone.match(window->statusLine->State());
    QVERIFY2(done.hasMatch(), qPrintable(window->statusLine->State()));
    QCOMPARE(done.captured(1).toInt(), folders);
    QCOMPARE(done.captured(2).toInt(), files);
    // The drawn lines: the root, the folders and the files.
    QCOMPARE(window->RichEdit1->LineCount(), 1 + folders + files);
    Shot(window.get(), (std::string("status-") + QTest::currentDataTag()).c_str());
  }

  void statusLineDuringARunAndWhenAbandoned() {
    // Updates come at most every tenth of a second: the walk is held a little longer in "sub".
    QString during;
    const auto hold = atEntering("sub", [&] {
      std::this_thread::sleep_for(StatusLine::kUpdateInterval + std::chrono::milliseconds(50));
      // The next yield shows the progress; the one after it reads it.
      QMetaObject::invokeMethod(
          window.get(), [&] { during = window->statusLine->State(); }, Qt::QueuedConnection);
    });
    QTest::mouseClick(window->Button2, Qt::LeftButton);
    QVERIFY2(during.startsWith(QString::fromUtf8("正在列出：")), qPrintable(during));
    QVERIFY2(during.endsWith(QString::fromStdString("正在读取 " + tree->path("sub"))),
             qPrintable(during));

    const std::string target = tree->path("z");
    platform::ScopedFault fault([&](platform::Op op, std::string_view path) {
      return op == platform::Op::OpenFolder && path == target ? EACCES : 0;
    });
    QTest::mouseClick(window->Button2, Qt::LeftButton);
    const QString state = window->statusLine->State();
    QVERIFY2(state.startsWith(QString::fromUtf8("已中止：")), qPrintable(state));
    QVERIFY2(state.contains(QString::fromStdString(target)), qPrintable(state));
  }

  void skippedFoldersAreShownWhenThereAreAny() {
    StatusLine& line = *window->statusLine;
    lister::RunProgress progress;
    progress.folders = 4;
    progress.files = 9;
    line.ShowEnd(StatusLine::End::Done, progress, std::chrono::milliseconds(1240));
    QCOMPARE(line.State(), QString::fromUtf8("完成：4 个文件夹，9 个文件，用时 1.2 秒"));
    progress.skipped = 2;
    line.ShowEnd(StatusLine::End::Stopped, progress, std::chrono::seconds(3));
    QCOMPARE(line.State(),
             QString::fromUtf8("已停止：4 个文件夹，9 个文件，跳过 2 个文件夹，用时 3.0 秒"));
  }

  void chosenFolderIsShownAndOnlyOpeningChangesIt() {
    DirectoryListBox* list = window->DirectoryListBox1;
    const QString shown = QString::fromUtf8("开始将列出：");
    QCOMPARE(window->statusLine->Root(), shown + QString::fromStdString(root));
    const auto bold = [&](int row) {
      return list->model()->index(row, 0).data(Qt::FontRole).value<QFont>().bold();
    };
    const int chosen = list->ChosenRow();
    QCOMPARE(list->Text(chosen), QString::fromStdString(root.substr(root.rfind('/') + 1)));
    QVERIFY(bold(chosen));
    Shot(window.get(), "chosen-before-click");

    // A single click highlights "sub"; the chosen folder stays, and stays marked.
    const std::string cwd = platform::CurrentFolder();
    const int sub = list->RowOf("sub");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->RowRect(sub).center());
    QCOMPARE(list->currentIndex().row(), sub);
    QCOMPARE(list->Directory(), root);
    QVERIFY(bold(chosen));
    QVERIFY(!bold(sub));
    QCOMPARE(window->statusLine->Root(), shown + QString::fromStdString(root));
    Shot(window.get(), "chosen-after-click");

    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->RowRect(sub).center());
    QTRY_COMPARE(list->Directory(), tree->path("sub"));
    QCOMPARE(window->statusLine->Root(), shown + QString::fromStdString(tree->path("sub")));
    QCOMPARE(list->Text(list->ChosenRow()), QString("sub"));
    QVERIFY(bold(list->ChosenRow()));
    QCOMPARE(list->ChosenRow(), chosen + 1);
    QVERIFY(!bold(chosen));
    QCOMPARE(platform::CurrentFolder(), cwd);
    Shot(window.get(), "chosen-after-double-click");

    // Enter opens the highlighted entry, as a double click does.
    list->setCurrentIndex(list->model()->index(list->RowOf("deep"), 0));
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_COMPARE(list->Directory(), tree->path("sub/deep"));
    QCOMPARE(window->statusLine->Root(), shown + QString::fromStdString(tree->path("sub/deep")));
  }

  void smallestWindowKeepsTheToolAreaReachable() {
    window->resize(200, 150);
    QTRY_COMPARE(window->size(), window->minimumSize());
    QVERIFY(window->minimumWidth() > 0 && window->minimumHeight() > 0);
    Shot(window.get(), "smallest-window");
    const QRect banner = window->Panel4->geometry();
    QVERIFY(banner.width() > 0);
    const QList<QWidget*> controls = {window->DriveComboBox1, window->eFileType, window->Button2,
                                      window->stop,           window->Button1,   window->EditS,
                                      window->EditG,          window->EditH,     window->editSpace,
                                      window->cbPath,         window->cbSpace,   window->cbSize};
    for (QWidget* control : controls) {
      QVERIFY2(!banner.intersects(control->geometry()), qPrintable(control->objectName()));
      QVERIFY2(window->Panel1->rect().contains(control->geometry()),
               qPrintable(control->objectName()));
    }
    QVERIFY(window->Panel3->height() > 0);
    QVERIFY(window->statusLine->geometry().top() >= window->Panel3->geometry().bottom());
  }

  void paneShowsItsFirstColumnAfterARun() {
    // The view is taken sideways during the run, over the widest lines, and comes back.
    tree->file("zz/" + std::string(200, 'w') + ".txt").file("zz/zzz/" + std::string(200, 'v'));
    QScrollBar* sideways = window->RichEdit1->horizontalScrollBar();
    int during = 0;
    const auto away = atEntering("zz/zzz", [&] {
      window->RichEdit1->Refresh();
      sideways->setValue(sideways->maximum());
      during = sideways->value();
    });
    QTest::mouseClick(window->Button2, Qt::LeftButton);
    QVERIFY(during > 0);
    QCOMPARE(sideways->value(), 0);
  }

  void aFolderOfManyEntriesIsListedAndKeptCompact() {
    // One folder of subfolders and files named in series, as cameras and logs name them; in
    // memory where the machine has a memory file system, since removing it from a disk costs
    // more than the rest of the test.
    if (QFileInfo("/dev/shm").isDir()) qputenv("TMPDIR", "/dev/shm");
    TempTree flat;
    qputenv("TMPDIR", "/tmp");
    constexpr int kFolders = 20000, kFiles = 6000;
    for (int i = 0; i < kFolders; ++i) flat.folder("DIR_" + std::to_string(100000 + i));
    for (int i = 0; i < kFiles; ++i) flat.file("IMG_2024_" + std::to_string(100000 + i) + ".jpg");
    DirectoryListBox* list = window->DirectoryListBox1;
    // The list holds a name for each subfolder and nothing more: no object, text or picture
    // per entry until it is drawn.
    const std::size_t heapBefore = HeapInUse();
    list->SetDirectory(flat.root());
    const std::size_t heapAfter = HeapInUse();
    if (heapBefore > 0) {
      QVERIFY2(
          heapAfter - heapBefore < 128 * kFolders,
          qPrintable(QString("%1 bytes for %2 folders").arg(heapAfter - heapBefore).arg(kFolders)));
    }
    QCOMPARE(list->Count(), list->ChosenRow() + 1 + kFolders);
    QCOMPARE(list->Text(list->Count() - 1), QString("DIR_%1").arg(100000 + kFolders - 1));
    QTest::mouseClick(window->Button2, Qt::LeftButton);
    const lister::FixedRunOptions options;
    QCOMPARE(pane(), testing_support::RunOn(flat.root(), options, "").text);
    const QRegularExpressionMatch done = kDone.match(window->statusLine->State());
    QVERIFY(done.hasMatch());
    QCOMPARE(done.captured(1).toInt(), kFolders);
    QCOMPARE(done.captured(2).toInt(), kFiles);
    // The pane keeps its text in about a third of the text's bytes.
    const PaneLines& lines = window->RichEdit1->Lines();
    std::size_t text = 0;
    for (std::size_t i = 0; i < lines.Count(); ++i) text += lines.Length(i);
    QVERIFY2(lines.StoredBytes() <= text / 3,
             qPrintable(QString("%1 stored for %2").arg(lines.StoredBytes()).arg(text)));
  }
};

QTEST_MAIN(WindowUseTest)
#include "window_use_test.moc"
