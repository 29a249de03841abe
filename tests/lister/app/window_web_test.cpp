// The window's web parts: the stylesheet written at start-up, the preview of the last run on
// the "网页" tab, a start-up whose stylesheet cannot be written, and find in both tabs.
#include <QtTest>

#include <QAction>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QWebEngineView>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "lister/app/directory_list_box.h"
#include "lister/app/tfmain.h"
#include "lister/core/caption.h"
#include "lister/page/stylesheet.h"
#include "lister/pane/find_bar.h"
#include "lister/pane/line_pane.h"
#include "lister/pane/pane_find.h"
#include "lister/web/web_preview.h"
#include "platform/fault.h"
#include "platform/file_writer.h"
#include "platform/paths.h"
#include "tests/lister/web_engine_support.h"
#include "tests/support/temp_tree.h"

using testing_support::ReadFile;
using testing_support::TempTree;

// The data folder lives as long as the test object, so a stylesheet written by one slot's window
// is still there for the next slot; the stylesheet slots remove tree.xsl first for that reason.
class WindowWebTest : public QObject {
  Q_OBJECT

  TempTree data;  // the windows' data folder

  std::string dataFile(const char* name) const { return data.path(name); }

 private slots:
  void startUpWritesTheStylesheetOnlyWhenMissing() {
    // Removing the file first makes the first window the one that has to write it, whatever
    // earlier slots left behind.
    std::remove(dataFile("tree.xsl").c_str());
    { TFMain window(data.root()); }
    // The window lives only for its scope, so by this line start-up is over and the written file
    // must equal the stylesheet the program carries, byte for byte.
    QCOMPARE(ReadFile(dataFile("tree.xsl")), std::string(lister::CarriedStylesheet()));
    // Replacing the content with other text lets the second window show whether it leaves an
    // existing stylesheet as it is.
    platform::WriteWholeFile(dataFile("tree.xsl"), "edited");
    { TFMain window(data.root()); }
    QCOMPARE(ReadFile(dataFile("tree.xsl")), std::string("edited"));
    // Removed again so later slots see the same missing file as this one began with.
    std::remove(dataFile("tree.xsl").c_str());
  }

  void stylesheetThatCannotBeWrittenIsSaidAndTheWindowOpens() {
    std::remove(dataFile("tree.xsl").c_str());
    QString text;
    // The error box is modal and would hold up the test, so a timer polls every 20 ms for the
    // active modal widget, keeps its text and accepts it.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        text = box->text();
        box->accept();
      }
    });
    closer.start(20);
    // Only file creation on a path ending in tree.xsl fails, with EROFS; every other operation
    // gets 0 and goes through.
    platform::ScopedFault fault([](platform::Op op, std::string_view path) {
      return op == platform::Op::CreateFile && path.ends_with("tree.xsl") ? EROFS : 0;
    });
    TFMain window(data.root());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // QTRY_COMPARE keeps the event loop running until the timer has caught the box; the message
    // quotes the full path and then gives the system's text for EROFS.
    QTRY_COMPARE(text, QString::fromStdString("Cannot create file \"" + dataFile("tree.xsl") +
                                              "\". Read-only file system"));
    // The failed create must leave no file at all, not even an empty one.
    QVERIFY(!platform::Exists(dataFile("tree.xsl")));
  }

  void webTabShowsTheLastRun() {
    TempTree t;
    // Two entries under root, a file and an empty folder, so together with the root line the page
    // has three labels.
    t.file("root/a.txt").folder("root/empty");
    TFMain window(data.root());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.DirectoryListBox1->SetDirectory(t.path("root"));
    // The test waits for Button2 to be enabled again as the sign that the run has ended.
    QTest::mouseClick(window.Button2, Qt::LeftButton);
    QTRY_VERIFY(window.Button2->isEnabled());
    QWebEngineView* view = window.preview->WebBrowser2();
    // Making the second tab (index 1, 网页) current is what loads the preview, so LoadAndWait does
    // the switch and waits for the load it starts.
    QVERIFY(
        web_engine_support::LoadAndWait(view, [&] { window.PageControl1->setCurrentIndex(1); }));
    // Each label's title holds the line's text: folders give their full path, the file only its
    // name, each followed by one space, all joined with '|'.
    const auto labels = web_engine_support::Run(
        view, "Array.from(document.querySelectorAll('span.clsLabel')).map(e => e.title).join('|')");
    QCOMPARE(labels.toString(),
             QString::fromStdString(t.path("root") + " |a.txt |" + t.path("root/empty") + " "));
  }

  void ctrlFFindsInBothTabs() {
    TempTree t;
    t.file("root/alpha.txt").file("root/sub/Beta.TXT").folder("root/empty");
    TFMain window(data.root());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Shortcuts reach only the active window (without a window manager, ask until it is).
    QTRY_VERIFY_WITH_TIMEOUT((window.activateWindow(), window.isActiveWindow()), 10000);
    window.DirectoryListBox1->SetDirectory(t.path("root"));
    QTest::mouseClick(window.Button2, Qt::LeftButton);
    QTRY_VERIFY(window.Button2->isEnabled());

    // 文本: the pane's own lines, any case; the match is selected.
    auto* textBar = window.TabSheet1->findChild<FindBar*>("FindBar");
    // The bar is looked up by object name inside the first tab and must be hidden before Ctrl+F.
    QVERIFY(textBar);
    QVERIFY(!textBar->isVisible());
    window.RichEdit1->setFocus();
    // Ctrl+F on the pane both shows the bar and moves focus into its field.
    QTest::keyClick(window.RichEdit1, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(textBar->isVisible());
    QVERIFY(textBar->Field()->hasFocus());
    // The lowercase needle must match the line "Beta.TXT"; the count reads position/total, here
    // 1/1.
    QTest::keyClicks(textBar->Field(), "beta.txt");
    QTest::keyClick(textBar->Field(), Qt::Key_Return);
    QTRY_COMPARE(textBar->CountText(), QString("1/1"));
    QCOMPARE(window.RichEdit1->SelectedText(), QString("Beta.TXT"));
    // Esc in the field closes the bar, whatever Esc does elsewhere in the window.
    int windowEsc = 0;
    // A window-wide Esc shortcut counts its activations; Esc in the field must be taken by the bar
    // first, so the count stays 0 and focus goes back to the pane.
    QShortcut esc(QKeySequence(Qt::Key_Escape), &window);
    QObject::connect(&esc, &QShortcut::activated, [&] { ++windowEsc; });
    QTest::keyClick(textBar->Field(), Qt::Key_Escape);
    QVERIFY(!textBar->isVisible());
    QCOMPARE(windowEsc, 0);
    QVERIFY(window.RichEdit1->hasFocus());
    // The pane's context menu offers the same find.
    QVERIFY(window.RichEdit1->actions().contains(textBar->FindAction()));

    // 网页: the page's text, found in the engine and counted.
    QWebEngineView* view = window.preview->WebBrowser2();
    QVERIFY(
        web_engine_support::LoadAndWait(view, [&] { window.PageControl1->setCurrentIndex(1); }));
    // Waiting until the preview is no longer busy lets the key reach a page that has finished
    // loading.
    QTRY_VERIFY(!window.preview->IsBusy());
    auto* pageBar = window.TabSheet2->findChild<FindBar*>("FindBar");
    QVERIFY(pageBar);
    // The key goes to the web view through the helper, and the second tab's bar is only checked
    // with QTRY, as it may appear after the event loop has run.
    web_engine_support::PressKey(view, Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(pageBar->isVisible());
    QVERIFY(pageBar->Field()->hasFocus());
    // The uppercase needle still finds one match, so page find ignores case as the pane does.
    QTest::keyClicks(pageBar->Field(), "BETA");
    QTest::keyClick(pageBar->Field(), Qt::Key_Return);
    QTRY_COMPARE(pageBar->CountText(), QString("1/1"));
    // keyClicks appends, making "BETA-none", which matches nothing; the count changes to 无匹配
    // without another Return.
    QTest::keyClicks(pageBar->Field(), "-none");
    QTRY_COMPARE(pageBar->CountText(), QString::fromUtf8("无匹配"));
  }

  void paneMatchesIgnoreCase() {
    struct Case {
      const char* needle;
      const char* line;
      std::vector<std::uint32_t> bytes;  // where the matches start
      // Length of each match in UTF-8 bytes, as are the start offsets.
      std::uint32_t length;
    };
    // Offsets count UTF-8 bytes: 资料 is two 3-byte characters, length 6, starting after the four
    // bytes of "|---"; in "CAFÉ café" É takes bytes 3–4, then a space, so é starts at 9; "STRASSE"
    // does not match "straße", so ß is not folded to ss, and the 7-byte match starts at 8.
    const Case cases[] = {
        {"abc", "xABCxabcxAbC", {1, 5, 9}, 3},
        {"ABC", "abab", {}, 3},
        {"aa", "aaaa", {0, 2}, 2},  // matches do not overlap
        {"资料", "|---资料_备份", {4}, 6},
        {"é", "CAFÉ café", {3, 9}, 2},  // a letter with case beyond ASCII
        {"straße", "STRASSE straße", {8}, 7},
    };
    for (const Case& c : cases) {
      PaneMatcher matcher(QString::fromUtf8(c.needle));
      std::vector<PaneMatcher::Match> found;
      // 7 is only the line number handed in; every match must carry it back unchanged.
      matcher.Scan(7, c.line, found);
      std::vector<std::uint32_t> bytes;
      for (const auto& m : found) {
        QCOMPARE(m.line, 7u);
        QCOMPARE(m.length, c.length);
        bytes.push_back(m.byte);
      }
      QVERIFY2(bytes == c.bytes, c.needle);
    }
  }
};

// QTEST_MAIN creates the QApplication that the windows and web views need before the slots run.
QTEST_MAIN(WindowWebTest)
#include "window_web_test.moc"
