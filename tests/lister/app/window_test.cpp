// The real window under Xvfb: its controls, a run driven by clicks, options changed during a
// run, Stop, Save, and the messages of failed runs.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QtTest>

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <future>
#include <thread>

#include "lister/app/directory_list_box.h"
#include "lister/app/drive_combo_box.h"
#include "lister/app/path_box.h"
#include "lister/app/status_line.h"
#include "lister/app/tfmain.h"
#include "lister/app/user_prompts.h"
#include "lister/core/caption.h"
#include "lister/core/document_file.h"
#include "lister/pane/line_pane.h"
#include "lister/web/web_preview.h"
#include "platform/fault.h"
#include "platform/file_writer.h"
#include "platform/paths.h"
#include "platform/volumes.h"
#include "tests/lister/run_support.h"
#include "tests/lister/window_fixture.h"
#include "tests/lister/xml_check.h"
#include "tests/support/file_system.h"
#include "tests/support/temp_tree.h"
#include "tests/support/timed_run.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempTree;

// Splits at CRLF, the pane's line end, and drops the empty piece that a final CRLF leaves.
// "a\r\nb\r\n" gives {"a", "b"}.
QStringList Lines(const std::string& bytes) {
  QStringList lines = QString::fromStdString(bytes).split("\r\n");
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back();
  return lines;
}

// The first line below the root line that holds `name` (the root's own path is random and may
// hold it too).
QString LineOf(const QStringList& lines, const QString& name) {
  // Starts at 1 to skip the root line. An empty string means no later line holds the name.
  for (qsizetype i = 1; i < lines.size(); ++i) {
    if (lines[i].contains(name)) return lines[i];
  }
  return {};
}

}  // namespace

// WindowFixture supplies the window, the trees, root, prompts, pane() and atEntering. Each slot
// opens a fresh window in init and closes it in cleanup, so options and edits do not carry over
// between slots.
class WindowTest : public QObject, protected WindowFixture {
  Q_OBJECT

 private:
  // The checks after start() expect the run to have finished by the time the click returns.
  void start() { QTest::mouseClick(window->Button2, Qt::LeftButton); }
  std::string treeXml() const { return ReadFile(lister::TreeDocumentPath(data->root())); }

 private slots:
  void init() { QVERIFY(OpenWindow()); }
  void cleanup() { CloseWindow(); }

  // What the form's layout decides beyond its literals: the buffer stays out of sight, the
  // fonts asked for resolve to an installed CJK face, and Save replaces without asking.
  void formStartsHiddenBufferFontsAndSaveDialog() {
    TFMain& w = *window;
    QCOMPARE(w.windowTitle(), QString::fromStdString(lister::WindowCaption()));
    QVERIFY(!w.Memo1->isVisible());
    // VertLine starts as EditS's text, and the space box later swaps it.
    QCOMPARE(w.VertLine, w.EditS->text());
    QCOMPARE(w.PageControl1->currentWidget(), w.TabSheet1);
    // "MS Sans Serif" is asked for first, with the application font as the fallback.
    QCOMPARE(w.font().families(), QStringList({"MS Sans Serif", QApplication::font().family()}));
    // The pane's font resolves to the first of the faces asked for that is installed.
    QString installed;
    // The first family in the pane's list that is installed is the one the pane's font must
    // resolve to.
    for (const QString& family : w.RichEdit1->font().families()) {
      if (QFontDatabase::hasFamily(family)) {
        installed = family;
        break;
      }
    }
    QVERIFY2(!installed.isEmpty(), qPrintable(w.RichEdit1->font().families().join(", ")));
    QCOMPARE(QFontInfo(w.RichEdit1->font()).family(), installed);
    QCOMPARE(w.RichEdit1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(w.RichEdit1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    const auto sizes = w.windowIcon().availableSizes();
    // 16, 32 and 48 pixels must all be present. Other sizes may be too.
    for (const int s : {16, 32, 48}) QVERIFY(sizes.contains(QSize(s, s)));
    QCOMPARE(w.SaveDialog1->acceptMode(), QFileDialog::AcceptSave);
    // DontConfirmOverwrite makes Save replace an existing file without asking, and the empty
    // default suffix keeps names as typed.
    QVERIFY(w.SaveDialog1->testOption(QFileDialog::DontConfirmOverwrite));
    QCOMPARE(w.SaveDialog1->defaultSuffix(), QString());
  }

  void tabOrderFollowsTheForm() {
    TFMain& w = *window;
    const QList<QWidget*> order = {w.Button2,   w.stop,    w.Button1, w.DriveComboBox1, w.cbPath,
                                   w.eFileType, w.cbSpace, w.EditS,   w.EditG,          w.EditH,
                                   w.editSpace, w.Panel4,  w.Memo1,   w.cbSize};
    QList<QWidget*> seen;
    QWidget* next = w.Button2;
    // Walks the focus chain from Button2, noting each listed widget the first time it appears.
    // Unlisted widgets in between are ignored. The 500-step cap ends a chain that never reaches
    // them all.
    for (int i = 0; i < 500 && seen.size() < order.size(); ++i, next = next->nextInFocusChain()) {
      if (order.contains(next) && !seen.contains(next)) seen << next;
    }
    QCOMPARE(seen, order);
  }

  // "位置": a folder typed there becomes the one Start walks; a file is refused with a word
  // why; a folder dropped on the window is chosen the same way.
  void pathBoxAndDropChooseTheFolder() {
    TFMain& w = *window;
    const std::string before = w.DirectoryListBox1->Directory();
    TempTree place;
    // Choosing a folder makes it the current one: it goes back before the folder is removed.
    const auto back = qScopeGuard([&] { w.DirectoryListBox1->SetDirectory(before); });
    place.file("sub/deeper/x.txt").file("a-file.txt");
    QCOMPARE(w.PathBox1->accessibleName(), QString::fromUtf8("位置"));
    const QString sub = QString::fromStdString(place.path("sub"));
    w.PathBox1->setFocus();
    // "sub/deeper/.." must be taken as sub itself, not kept as typed.
    w.PathBox1->setText(sub + "/deeper/..");
    QTest::keyClick(w.PathBox1, Qt::Key_Return);
    QCOMPARE(QString::fromStdString(w.DirectoryListBox1->Directory()), sub);
    QVERIFY2(w.statusLine->Root().endsWith(sub), qPrintable(w.statusLine->Root()));

    const QString file = QString::fromStdString(place.path("a-file.txt"));
    w.PathBox1->setText(file);
    QTest::keyClick(w.PathBox1, Qt::Key_Return);
    // Entering a file's path leaves the chosen folder where it was.
    QCOMPARE(QString::fromStdString(w.DirectoryListBox1->Directory()), sub);
    QCOMPARE(w.statusLine->State(), QString::fromUtf8("不是文件夹：") + file);

    const QString deeper = QString::fromStdString(place.path("sub/deeper"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(deeper)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &drop);
    QCOMPARE(QString::fromStdString(w.DirectoryListBox1->Directory()), deeper);
    // A file dragged in is not taken.
    QMimeData fileData;
    fileData.setUrls({QUrl::fromLocalFile(file)});
    QDragEnterEvent fileEnter(QPoint(5, 5), Qt::CopyAction, &fileData, Qt::LeftButton,
                              Qt::NoModifier);
    // A QEvent starts out accepted. Ignoring it first means that only a handler's explicit accept
    // can make isAccepted true.
    fileEnter.ignore();
    QApplication::sendEvent(&w, &fileEnter);
    QVERIFY(!fileEnter.isAccepted());
  }

  // Save says where it saved, and its dialog opens in the folder Start walks.
  void saveOpensInTheWalkedFolderAndSaysWhereItSaved() {
    // Records the folder the dialog would open in and returns answer instead of showing the
    // dialog.
    struct Saver : QtUserPrompts {
      QString folder, answer;
      QString AskSaveFileName(QFileDialog& dialog) override {
        folder = dialog.directory().absolutePath();
        return answer;
      }
    } saver;
    TFMain& w = *window;
    const std::string before = w.DirectoryListBox1->Directory();
    TempTree place;
    const auto back = qScopeGuard([&] {
      w.DirectoryListBox1->SetDirectory(before);
      w.SetPrompts(nullptr);
    });
    place.file("x.txt");
    w.DirectoryListBox1->SetDirectory(place.root());
    w.SetPrompts(&saver);
    // The name holds markup characters. The status line must then show it exactly as typed.
    saver.answer = QString::fromStdString(place.path("<i>saved&amp;.txt"));
    w.Button1Click();
    // Both sides are canonicalised, since the temporary path may pass through a symbolic link.
    QCOMPARE(QDir(saver.folder).canonicalPath(),
             QDir(QString::fromStdString(place.root())).canonicalPath());
    QCOMPARE(w.statusLine->State(), QString::fromUtf8("已保存到 ") + saver.answer);
    QVERIFY(QFileInfo::exists(saver.answer));
  }

  void startsInTheFolderTheProgramWasStartedIn() {
    // A window that is never shown is enough to read its starting folder and drive.
    TFMain fresh(data->root());
    QCOMPARE(fresh.DirectoryListBox1->Directory(), platform::CurrentFolder());
    // The drive box selects the mount point of the current folder's volume, and its text ends with
    // that mount point in brackets.
    QCOMPARE(fresh.DriveComboBox1->Drive(),
             platform::VolumeOf(platform::CurrentFolder()).mountPoint);
    QVERIFY(fresh.DriveComboBox1->currentText().endsWith(
        QString::fromStdString("(" + fresh.DriveComboBox1->Drive() + ")")));
  }

  void startDrawsThePaneAndWritesTreeXml() {
    bool disabledDuringRun = false, othersUsable = false;
    // Sampled while the walk enters sub: Start must be disabled, while Stop, Save, the space box
    // and a glyph edit stay usable.
    const auto probe = atEntering("sub", [&] {
      disabledDuringRun = !window->Button2->isEnabled();
      othersUsable = window->stop->isEnabled() && window->Button1->isEnabled() &&
                     window->cbSpace->isEnabled() && window->EditS->isEnabled();
    });
    start();
    QVERIFY(disabledDuringRun);
    QVERIFY(othersUsable);
    QVERIFY(window->Button2->isEnabled());
    TempTree out;
    // The command-line path computes the expected text and document into a separate tree.
    const auto expected =
        testing_support::RunOn(root, lister::FixedRunOptions(), out.path("tree.xml"));
    QCOMPARE(pane(), expected.text);
    QCOMPARE(treeXml(), expected.document);
    QVERIFY(testing_support::IsWellFormedXml(treeXml()));
    QVERIFY(prompts.messages.isEmpty());
  }

  void boxesSelectWhatIsDrawn() {
    // These two clicks correspond to hideFiles and showSize in the expected options.
    QTest::mouseClick(window->cbPath, Qt::LeftButton);
    QTest::mouseClick(window->cbSize, Qt::LeftButton);
    start();
    lister::OptionValues values;
    values.hideFiles = true;
    values.showSize = true;
    QCOMPARE(pane(), testing_support::RunOn(root, lister::FixedRunOptions(values), "").text);
    // Unchecking cbPath brings files back while sizes stay on, so a.txt shows as a.txt(3b).
    QTest::mouseClick(window->cbPath, Qt::LeftButton);
    start();
    QVERIFY(QString::fromStdString(pane()).contains("a.txt(3b)\r\n"));
  }

  void glyphAndBoxChangedDuringRunApplyToLaterLines() {
    const auto change = atEntering("sub", [&] { window->EditH->setText("="); });
    start();
    QStringList lines = Lines(pane());
    // b.txt's prefix was drawn before the change took effect; c.txt's after it.
    QVERIFY(LineOf(lines, "b.txt").endsWith("├────b.txt"));
    QVERIFY(LineOf(lines, "c.txt").endsWith("├====c.txt"));
    // a.txt's line also keeps the horizontal glyph that was in use when it was drawn.
    QVERIFY(LineOf(lines, "a.txt").endsWith("─a.txt"));

    // Checking cbSpace during the run turns VertLine into a space. Lines drawn afterwards are
    // padded with spaces, and z's line sits four columns to the left of c.txt's and deep's.
    const auto spaces =
        atEntering("sub", [&] { QTest::mouseClick(window->cbSpace, Qt::LeftButton); });
    start();
    lines = Lines(pane());
    QCOMPARE(window->VertLine, QString(" "));
    QCOMPARE(LineOf(lines, "c.txt"), QString(24, ' ') + "c.txt");
    QCOMPARE(LineOf(lines, "deep"), QString(24, ' ') + "deep");
    QCOMPARE(LineOf(lines, "z"), QString(20, ' ') + "z");
    // sub's own line was drawn before the box changed, so it keeps "|".
    QVERIFY(LineOf(lines, "sub").endsWith("|sub"));
  }

  void uncheckingSpacesRestoresTheVerticalGlyph() {
    // EditS is set to "!" first, so that unchecking restores the edit's text and not a built-in
    // glyph.
    window->EditS->setText("!");
    QTest::mouseClick(window->cbSpace, Qt::LeftButton);
    QCOMPARE(window->VertLine, QString(" "));
    const auto off = atEntering("sub", [&] { QTest::mouseClick(window->cbSpace, Qt::LeftButton); });
    start();
    const QStringList lines = Lines(pane());
    QCOMPARE(window->VertLine, QString("!"));
    // sub's line was drawn while spaces were on; deep's was drawn after the box was unchecked.
    QVERIFY(LineOf(lines, "sub").endsWith(" sub"));
    QVERIFY(LineOf(lines, "deep").endsWith("!deep"));
  }

  void stopEndsTheRunWithACompleteDocument() {
    // Stop is pressed as the walk enters sub/deep, so d.txt is the last line and e.txt never
    // appears.
    const auto press =
        atEntering("sub/deep", [&] { QTest::mouseClick(window->stop, Qt::LeftButton); });
    start();
    const QStringList lines = Lines(pane());
    QVERIFY(lines.last().endsWith("d.txt"));
    QVERIFY(LineOf(lines, "e.txt").isEmpty());
    const std::string xml = treeXml();
    QVERIFY(testing_support::IsWellFormedXml(xml));
    // Three Tree elements are still open when Stop is pressed, and each must be closed before
    // TreeView ends the document.
    const std::string tail = "</Tree>\r\n</Tree>\r\n</Tree>\r\n</TreeView>\r\n";
    QCOMPARE(xml.substr(xml.size() - tail.size()), tail);
    QVERIFY(window->Button2->isEnabled());
  }

  void stopWhenIdleChangesNothing() {
    QTest::mouseClick(window->stop, Qt::LeftButton);
    // Stop while idle leaves the pane empty, and the next Start then runs in full.
    QCOMPARE(pane(), std::string());
    start();
    QVERIFY(QString::fromStdString(pane()).contains("e.txt\r\n"));
  }

  void saveWritesThePaneAsCrLfText() {
    start();
    const std::string saved = tree->path("z/saved.txt");
    // An existing 5000-byte file must end up as exactly the pane's bytes.
    tree->file("z/saved.txt", std::string(5000, 'x'));  // replaced without a question
    prompts.saveName = QString::fromStdString(saved);
    QTest::mouseClick(window->Button1, Qt::LeftButton);
    QCOMPARE(ReadFile(saved), pane());
    QVERIFY(pane().find("\r\n") != std::string::npos);

    prompts.saveName.clear();  // cancelled: nothing happens
    window->RichEdit1->SetText("edited");
    QTest::mouseClick(window->Button1, Qt::LeftButton);
    // The cancelled save leaves the earlier file as it was.
    QVERIFY(ReadFile(saved) != "edited\r\n");

    prompts.saveName = QString::fromStdString(tree->path("missing/saved.txt"));
    QTest::mouseClick(window->Button1, Qt::LeftButton);
    // The message joins the path with the system's error text, here for a missing folder.
    QCOMPARE(prompts.messages, QStringList({QString::fromStdString(
                                   "Cannot create file \"" + tree->path("missing/saved.txt") +
                                   "\". No such file or directory")}));
    // A failed save leaves the pane's text untouched.
    QCOMPARE(window->RichEdit1->Text(), QString("edited"));
  }

  // Save replaces a file only when whole: its mode stays, and a full disk keeps it as it was.
  void saveKeepsTheModeAndOnAFullDiskTheEarlierFile() {
    tree->file("z/kept.txt", "earlier").mode("z/kept.txt", 0640);
    window->RichEdit1->SetText("new");
    prompts.saveName = QString::fromStdString(tree->path("z/kept.txt"));
    QTest::mouseClick(window->Button1, Qt::LeftButton);
    // Save ends the last line with CRLF, so "new" becomes "new\r\n".
    QCOMPARE(ReadFile(tree->path("z/kept.txt")), std::string("new\r\n"));
    struct stat st {};
    QCOMPARE(stat(tree->path("z/kept.txt").c_str(), &st), 0);
    QCOMPARE(st.st_mode & 07777, 0640u);

    tree->folder("disk");
    // A 256 KiB file system, which the 300 KiB text below cannot fit into.
    testing_support::SmallDisk disk(tree->path("disk"), 256 * 1024);
    if (!disk.mounted()) QSKIP(disk.reason().c_str());
    const std::string saved = tree->path("disk/saved.txt");
    platform::WriteWholeFile(saved, "earlier");
    window->RichEdit1->SetText(QString(300 * 1024, 'x'));
    prompts.saveName = QString::fromStdString(saved);
    QTest::mouseClick(window->Button1, Qt::LeftButton);
    QCOMPARE(prompts.messages,
             QStringList({QString::fromStdString("Cannot create file \"" + saved +
                                                 "\". No space left on device")}));
    // The full disk leaves the earlier file intact, and the folder holds no leftover twin.
    QCOMPARE(ReadFile(saved), std::string("earlier"));
    QCOMPARE(testing_support::Names(tree->path("disk")), std::vector<std::string>{"saved.txt"});
  }

  void saveDuringRunWritesTheLinesDrawnSoFar() {
    const std::string saved = tree->path("saved.txt");
    prompts.saveName = QString::fromStdString(saved);
    // Save is pressed while the walk enters sub/deep. The file then holds the lines drawn so far,
    // ending with deep's line.
    const auto save =
        atEntering("sub/deep", [&] { QTest::mouseClick(window->Button1, Qt::LeftButton); });
    start();
    const std::string early = ReadFile(saved);
    QVERIFY(early.size() > 0);
    // The 6 bytes are "deep" plus CRLF.
    QCOMPARE(early.substr(early.size() - 6), std::string("deep\r\n"));
    QCOMPARE(pane().substr(0, early.size()), early);
    QVERIFY(pane().size() > early.size());
  }

  void paneTakesEditsDuringARunAndSaveWritesThem() {
    // Typed into the root line while the walk is in "sub": the run's lines still land at the end.
    LinePane* text = window->RichEdit1;
    const auto edit = atEntering("sub", [&] {
      // PointOf({0, 0}) puts the caret at the very start of the root line.
      QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, text->PointOf({0, 0}));
      QTest::keyClicks(text, "edit:");
      QTest::keyClick(text, Qt::Key_End);
      QTest::keyClick(text, Qt::Key_Return);
      QTest::keyClicks(text, "mine");
    });
    start();
    std::string expected = testing_support::RunOn(root, lister::FixedRunOptions(), "").text;
    const std::size_t rootEnd = expected.find("\r\n");
    // The line is inserted at rootEnd before "edit:" is prepended. Prepending first would shift
    // the root's end by 5.
    expected.insert(rootEnd, "\r\nmine").insert(0, "edit:");
    QCOMPARE(pane(), expected);
    const std::string saved = tree->path("z/edited.txt");
    prompts.saveName = QString::fromStdString(saved);
    QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier);  // takes back "mine" only
    QTest::mouseClick(window->Button1, Qt::LeftButton);
    expected.erase(expected.find("mine"), 4);
    QCOMPARE(ReadFile(saved), expected);
  }

  void paneFollowsTheEndUnlessScrolledAway() {
    // 120 more files make the text taller than the pane, so the scroll bar has room to move.
    for (int i = 0; i < 120; ++i) tree->file("many/f" + std::to_string(i));
    QScrollBar* bar = window->RichEdit1->verticalScrollBar();
    start();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
    const auto away = atEntering(
        "sub", [&] { QTest::keyClick(window->RichEdit1, Qt::Key_Home, Qt::ControlModifier); });
    start();
    QCOMPARE(bar->value(), 0);
    QCOMPARE(window->RichEdit1->LineCount(), Lines(pane()).size());
  }

  void folderThatCannotBeEnteredAbandonsTheRun() {
    // An earlier tree.xml that an abandoned run must leave as it is.
    platform::WriteWholeFile(lister::TreeDocumentPath(data->root()), "earlier");
    const std::string target = tree->path("sub");
    // Only opening sub fails, with EACCES. Every other operation passes.
    platform::ScopedFault fault([&](platform::Op op, std::string_view path) {
      return op == platform::Op::OpenFolder && path == target ? EACCES : 0;
    });
    start();
    QCOMPARE(prompts.messages, QStringList({"File access denied"}));
    // The pane stops at sub's own line.
    QVERIFY(Lines(pane()).last().endsWith("|sub"));
    QCOMPARE(treeXml(), std::string("earlier"));
    QVERIFY(window->Button2->isEnabled());
  }

  void treeXmlThatCannotBeWrittenIsReported() {
    // Each file creation fails, so tree.xml cannot be written. The walk still finishes, and the
    // pane reaches e.txt.
    platform::ScopedFault fault([](platform::Op op, std::string_view) {
      return op == platform::Op::CreateFile ? EACCES : 0;
    });
    start();
    QCOMPARE(prompts.messages,
             QStringList({QString::fromStdString("Cannot create file \"" +
                                                 lister::TreeDocumentPath(data->root()) +
                                                 "\". Permission denied")}));
    QVERIFY(QString::fromStdString(pane()).contains("e.txt"));
    QVERIFY(window->Button2->isEnabled());
  }

  void emptiedGlyphEditIsRestoredOnFocusLoss() {
    // Without a window manager the request to activate can be lost while the window is mapped;
    // it is repeated until the window is active.
    QTRY_VERIFY_WITH_TIMEOUT((window->activateWindow(), window->isActiveWindow()), 20000);
    // The glyphs each edit starts with, which it gets back once it is emptied and loses focus.
    const struct {
      QLineEdit* edit;
      QString original;
    } edits[] = {
        {window->EditS, "|"}, {window->EditG, "├"}, {window->EditH, "─"}, {window->editSpace, " "}};
    for (const auto& e : edits) {
      e.edit->setFocus();
      QTRY_VERIFY(e.edit->hasFocus());
      e.edit->clear();
      window->eFileType->setFocus();
      // QTRY because the focus change and the restore come through the event loop.
      QTRY_COMPARE(e.edit->text(), e.original);
    }
    window->EditH->setFocus();
    QTRY_VERIFY(window->EditH->hasFocus());
    window->EditH->setText("=-");  // longer texts stay as they are
    window->eFileType->setFocus();
    QTRY_VERIFY(window->eFileType->hasFocus());
    QCOMPARE(window->EditH->text(), QString("=-"));
  }

  void folderListAndDrivesDuringARun() {
    DirectoryListBox* list = window->DirectoryListBox1;
    QList<QString> names;
    for (int i = 0; i < list->Count(); ++i) names << list->Text(i);
    // The list ends with the root folder, shown as "fixture-" plus the last six characters of
    // root, followed by its subfolders sub and z.
    QCOMPARE(names.mid(names.size() - 3),
             QList<QString>(
                 {"fixture-" + QString::fromStdString(root.substr(root.size() - 6)), "sub", "z"}));
    const QString volume = QString::fromStdString(platform::VolumeOf(root).mountPoint);
    QVERIFY(window->DriveComboBox1->currentText().endsWith("(" + volume + ")"));

    // Opening a folder and choosing a drive during a run take effect at the next Start only.
    const std::string cwd = platform::CurrentFolder();
    // Clicking and double-clicking sub during the run must not change that run's output or the
    // process's current folder.
    const auto choose = atEntering("sub", [&] {
      const QPoint at = list->RowRect(list->RowOf("sub")).center();
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
      QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    });
    start();
    QCOMPARE(pane(), testing_support::RunOn(root, lister::FixedRunOptions(), "").text);
    QCOMPARE(platform::CurrentFolder(), cwd);
    // The folder list moves to sub once the run is over, and the next Start walks from there.
    QTRY_COMPARE(list->Directory(), tree->path("sub"));
    start();
    QCOMPARE(Lines(pane()).first(), QString::fromStdString(tree->path("sub")));

    // Another drive and back: the folder list returns to the folder it showed there.
    const int here = window->DriveComboBox1->currentIndex();
    // The last drive when the current one is first, otherwise the first. With one drive the two
    // are equal and the block is skipped.
    const int other = here == 0 ? window->DriveComboBox1->count() - 1 : 0;
    if (other != here) {
      window->DriveComboBox1->setCurrentIndex(other);
      QCOMPARE(list->VolumeRoot(), window->DriveComboBox1->Drive());
      window->DriveComboBox1->setCurrentIndex(here);
      QCOMPARE(list->Directory(), tree->path("sub"));
    }
  }

  void hostileNamesKeepOneLineEachAndSaveAsTheCommandLineWrites() {
    // Besides the names a line shows with "?" and U+FFFD, the pane's document would break a
    // line at U+2028 and U+2029 and take U+FDD0 and U+FDD1 for frame marks.
    TempTree odd;
    // Line and paragraph separators, frame-mark noncharacters, control characters, invalid UTF-8,
    // markup characters, a 250-byte name and CJK, some on folders too.
    odd.file("a\u2028b.txt").file("p\u2029q.txt").file("\uFDD0f\uFDD1").file("nl\nx\rcr\tt\x07");
    odd.file("\xFF\xFE.bin").file("&<>\"'%#?.txt").file(std::string(250, 'n')).file("中文名.txt");
    odd.file("line\u2028dir/inner.txt").file("d\nx/in");
    window->DirectoryListBox1->SetDirectory(odd.root());
    window->EditG->setText("├┼分支");  // glyph edits holding longer texts and CJK characters
    window->EditH->setText("横线横线");
    start();
    TempTree out;
    lister::OptionValues values;
    values.branch = "├┼分支";
    values.horizontal = "横线横线";
    const auto expected =
        testing_support::RunOn(odd.root(), lister::FixedRunOptions(values), out.path("tree.xml"));
    // With a four-character horizontal text, two copies in a row must appear somewhere.
    QVERIFY(pane().find("横线横线横线横线") != std::string::npos);
    // The same line count as the command-line output means each hostile name took exactly one
    // line.
    QCOMPARE(window->RichEdit1->LineCount(), Lines(expected.text).size());
    QCOMPARE(pane(), expected.text);
    const std::string saved = out.path("saved.txt");
    prompts.saveName = QString::fromStdString(saved);
    QTest::mouseClick(window->Button1, Qt::LeftButton);
    QCOMPARE(ReadFile(saved), expected.text);
    QCOMPARE(treeXml(), expected.document);
    std::string error;
    QVERIFY2(testing_support::IsWellFormedXml(treeXml(), &error), error.c_str());
    QVERIFY(prompts.messages.isEmpty());
  }

  void withoutADataFolderTheWindowOpensAndEachFileItCannotMakeIsSaid() {
    // The reason names the folder; each message names the file in it, whole.
    const std::string folder = "/nonexistent/.local/share/Ramivue";
    const std::string reason = "cannot create /nonexistent: Permission denied";
    const std::string why = folder + ": " + reason;
    window.reset();
    // The window gets no data folder, only the reason, which its messages must repeat.
    window = std::make_unique<TFMain>(std::nullopt, why);
    window->SetPrompts(&prompts);
    window->SetYieldInterval(std::chrono::milliseconds(0));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The tree.xsl message comes as the window opens, hence QTRY. Start then adds the tree.xml
    // message as the second.
    QTRY_COMPARE(prompts.messages,
                 QStringList({QString::fromStdString("Cannot create file \"" + folder +
                                                     "/tree.xsl\". " + reason)}));
    window->DirectoryListBox1->SetDirectory(root);
    start();
    QCOMPARE(prompts.messages.size(), 2);
    QCOMPARE(prompts.messages.last(),
             QString::fromStdString("Cannot create file \"" + folder + "/tree.xml\". " + reason));
    QCOMPARE(pane(), testing_support::RunOn(root, lister::FixedRunOptions(), "").text);
    QVERIFY(window->Button2->isEnabled());
    QVERIFY(!platform::Exists("/tree.xml"));   // no document beside an empty folder name
    // Switching to the second tab with no document to show must add no message.
    window->PageControl1->setCurrentIndex(1);  // nothing to show, and nothing breaks
    QCOMPARE(prompts.messages.size(), 2);
  }

  // Held by its descriptor from the start: the data folder renamed away and another put in its
  // place, with tree.xml a link to a file to overwrite, changes nothing about where a run writes.
  void aDataFolderSwappedAfterStartIsNotWrittenThrough() {
    testing_support::TempTree other;
    other.file("victim", "secret");
    const std::string folder = data->root(), away = other.path("away");
    // The data folder is renamed away and an empty one made at its name, with tree.xml there a
    // symbolic link to victim.
    QCOMPARE(rename(folder.c_str(), away.c_str()), 0);
    QCOMPARE(mkdir(folder.c_str(), 0755), 0);
    QCOMPARE(symlink(other.path("victim").c_str(), (folder + "/tree.xml").c_str()), 0);
    start();
    // victim is untouched, and the run's document lands in the renamed folder.
    QCOMPARE(ReadFile(other.path("victim")), std::string("secret"));
    const std::string written = ReadFile(away + "/tree.xml");
    QVERIFY(written.find(root) != std::string::npos);
    // The window's data folder back where the fixture removes it.
    QCOMPARE(unlink((folder + "/tree.xml").c_str()), 0);
    QCOMPARE(rmdir(folder.c_str()), 0);
    QCOMPARE(rename(away.c_str(), folder.c_str()), 0);
  }

  // A data folder that others may write by the next run gets the message the start would give.
  void aDataFolderThatFailsLaterIsSaidToAsAtStart() {
    start();
    QVERIFY(prompts.messages.isEmpty());
    // Mode 0777 makes the data folder writable by others. The next Start must refuse to write
    // tree.xml and keep the earlier one.
    QCOMPARE(chmod(data->root().c_str(), 0777), 0);
    const std::string before = treeXml();
    start();
    const std::string reason = "writable by other users";
    QCOMPARE(prompts.messages,
             QStringList({QString::fromStdString("Cannot create file \"" + data->root() +
                                                 "/tree.xml\". " + reason)}));
    QCOMPARE(treeXml(), before);
    // A new window on the same folder must report tree.xsl with the same reason.
    TFMain fresh(data->root());
    fresh.SetPrompts(&prompts);
    QTRY_COMPARE(prompts.messages.size(), 2);
    QCOMPARE(
        prompts.messages.last(),
        QString::fromStdString("Cannot create file \"" + data->root() + "/tree.xsl\". " + reason));
    // Back to 0755 so the fixture can clean up the folder.
    chmod(data->root().c_str(), 0755);
  }

  // Saving to a FIFO nobody reads: the window waits in a box of its own, and 取消 gives up.
  void savingToAFifoWithoutAReaderCanBeCancelled() {
    start();
    testing_support::TempTree out;
    const std::string fifo = out.path("fifo");
    QCOMPARE(mkfifo(fifo.c_str(), 0600), 0);
    prompts.saveName = QString::fromStdString(fifo);
    bool sawBox = false;
    QTimer canceller;
    // Every 50 ms, cancels the progress box if it is the active modal widget, and notes that it
    // was seen.
    QObject::connect(&canceller, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
      if (!box) return;
      sawBox = true;
      box->cancel();
    });
    canceller.start(50);
    QTest::mouseClick(window->Button1, Qt::LeftButton);  // returns: the thread never blocked
    canceller.stop();
    QVERIFY(sawBox);
    QVERIFY(prompts.messages.isEmpty());
    // A reader that comes later gets the pane's text whole.
    auto reader = std::async(std::launch::async, [fifo] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      return ReadFile(fifo);
    });
    QTest::mouseClick(window->Button1, Qt::LeftButton);
    QCOMPARE(reader.get(), pane());
    QVERIFY(prompts.messages.isEmpty());
  }

  // Two windows on one data folder: each one's preview shows its own run.
  void twoWindowsPreviewTheirOwnRuns() {
    testing_support::TempTree otherTree;
    otherTree.file("only-in-b.txt");
    // second shares the data folder but walks its own tree. After both runs tree.xml holds
    // second's run.
    TFMain second(data->root());
    second.SetPrompts(&prompts);
    second.SetYieldInterval(std::chrono::milliseconds(0));
    second.DirectoryListBox1->SetDirectory(otherTree.root());
    start();
    QTest::mouseClick(second.Button2, Qt::LeftButton);
    QVERIFY(treeXml().find("only-in-b.txt") != std::string::npos);
    // The first window's preview document must still be its own run, without second's file.
    const std::string mine = ReadFile(window->preview->DocumentPath());
    QVERIFY(mine.find("only-in-b.txt") == std::string::npos);
    QVERIFY(mine.find("a.txt") != std::string::npos);
    QVERIFY(ReadFile(second.preview->DocumentPath()).find("only-in-b.txt") != std::string::npos);
    QVERIFY(prompts.messages.isEmpty());
  }

  void timedRunPressesStartAndReports() {
    qputenv("RAMIVUE_TIMED_RUN", QByteArray::fromStdString(root));
    qputenv("RAMIVUE_TIMED_STOP_MS", "0");
    const auto settings = TimedRun::FromEnvironment();
    qunsetenv("RAMIVUE_TIMED_RUN");
    qunsetenv("RAMIVUE_TIMED_STOP_MS");
    QVERIFY(settings && settings->root == root && settings->stop == std::chrono::milliseconds(0));
    // Once the variables are unset, no settings are read.
    QVERIFY(!TimedRun::FromEnvironment());

    std::string report;
    // Given root and no stop time, so the report's stop_ms is -1. The callback keeps the last line
    // reported.
    TimedRun timed(*window, {root, std::nullopt}, [&](const std::string& line) { report = line; });
    timed.Begin();
    QTRY_VERIFY(!report.empty());
    const auto expected = testing_support::RunOn(root, lister::FixedRunOptions(), "");
    QCOMPARE(pane(), expected.text);
    const QString line = QString::fromStdString(report);
    // text_bytes counts the text without its CRLFs, 2 bytes per line. 10 lines totalling 200 bytes
    // give 180.
    QVERIFY2(QRegularExpression(
                 "^timed-run: run_ms=[0-9.e+-]+ stop_ms=-1 lines=" +
                 QString::number(Lines(expected.text).size()) +
                 " paints=[0-9]+ longest_event_gap_ms=[0-9.e+-]+ choose_ms=[0-9.e+-]+ "
                 "rss_before_kib=[0-9]+ rss_after_kib=[0-9]+ rss_kept_kib=[0-9]+ text_bytes=" +
                 QString::number(expected.text.size() - 2 * Lines(expected.text).size()) + "$")
                 .match(line)
                 .hasMatch(),
             qPrintable(line));
  }

  void realMessageBoxIsTitledWithTheProgramName() {
    QtUserPrompts real;
    window->SetPrompts(&real);
    QString title, text;
    QTimer closer;
    // Every 20 ms, notes the title and text of any modal message box and accepts it, so the run
    // can go on.
    QObject::connect(&closer, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        title = box->windowTitle();
        text = box->text();
        box->accept();
      }
    });
    closer.start(20);
    const std::string target = tree->path("sub");
    // ENOENT on opening sub must show as "File not found" in a box titled with the program's name.
    platform::ScopedFault fault([&](platform::Op op, std::string_view path) {
      return op == platform::Op::OpenFolder && path == target ? ENOENT : 0;
    });
    start();
    QCOMPARE(title, QString("Ramivue"));
    QCOMPARE(text, QString("File not found"));
  }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
