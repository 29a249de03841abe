// What screen readers get from Ramivue's window: the text pane's text, editable-text and caret
// interfaces through Qt's accessibility layer on the real widgets, the events that tell of its
// changes, a name for every control, and once the pane's text read over AT-SPI from another
// process, on a session bus of the test's own.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QtTest>

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QWebEngineView>

#include "lister/app/directory_list_box.h"
#include "lister/app/drive_combo_box.h"
#include "lister/app/status_line.h"
#include "lister/app/tfmain.h"
#include "lister/pane/line_pane.h"
#include "lister/web/banner.h"
#include "lister/web/web_preview.h"
#include "tests/support/temp_tree.h"

// Passed to each posix_spawnp call so both helpers inherit this process's environment. dbus-send
// is spawned after qputenv has set DBUS_SESSION_BUS_ADDRESS, so it talks to the private daemon and
// not to any bus of the user's.
extern char** environ;

namespace {

using testing_support::TempTree;

// A D-Bus session bus for this process alone; AT-SPI's own bus is started from it on demand.
class PrivateBus {
 public:
  // Starts dbus-daemon, reads the address it prints and exports it, then switches AT-SPI's
  // IsEnabled on with dbus-send. Each failure leaves address_ empty and a reason in why_, so Up()
  // is false and the slots that need a bus skip with that reason.
  PrivateBus() {
    int out[2];
    if (pipe(out) != 0) {
      why_ = "no pipe";
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, descriptor 1 becomes the pipe's write end, which is where --print-address=1
    // sends the address. The read end is closed in the child, so only the parent reads.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char program[] = "dbus-daemon";
    char session[] = "--session";
    char nofork[] = "--nofork";
    char print[] = "--print-address=1";
    char* args[] = {program, session, nofork, print, nullptr};
    const int spawned = posix_spawnp(&pid_, program, &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its own write end before reading. If the daemon dies without printing, the
    // read loop then sees end of file instead of blocking forever.
    close(out[1]);
    if (spawned != 0) {
      close(out[0]);
      // A failed spawn leaves pid_ at 0, so the destructor signals nothing.
      pid_ = 0;
      why_ = "dbus-daemon cannot be started (package dbus)";
      return;
    }
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    // pid_ stays set here, so the destructor still ends the daemon that gave no address.
    if (line.empty()) {
      why_ = "dbus-daemon gave no address";
      return;
    }
    address_ = line;
    // main builds the PrivateBus before QApplication, so the application's session bus, and
    // through it AT-SPI's, is this daemon.
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(address_));
    // What a screen reader sets when it starts: applications then tell of their changes.
    char send[] = "dbus-send";
    char dest[] = "--dest=org.a11y.Bus";
    char path[] = "/org/a11y/bus";
    char method[] = "org.freedesktop.DBus.Properties.Set";
    char iface[] = "string:org.a11y.Status";
    char prop[] = "string:IsEnabled";
    char value[] = "variant:boolean:true";
    char* enable[] = {send, session, dest, path, method, iface, prop, value, nullptr};
    pid_t sender = 0;
    int status = -1;
    // Success means the process was spawned, reaped, and ended with status 0. Anything else clears
    // the address, so Up() is false even though the daemon runs.
    if (posix_spawnp(&sender, send, nullptr, nullptr, enable, environ) != 0 ||
        waitpid(sender, &status, 0) != sender || status != 0) {
      why_ = "the accessibility bus could not be switched on (dbus-send, at-spi2-core)";
      address_.clear();
    }
  }
  // SIGTERM followed by waitpid, so the daemon does not outlive the test and leaves no zombie. It
  // is skipped when no daemon was started.
  ~PrivateBus() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  // True only when the address was read and the accessibility switch succeeded.
  bool Up() const { return !address_.empty(); }
  const std::string& Why() const { return why_; }

 private:
  pid_t pid_ = 0;
  std::string address_;
  std::string why_;
};

// Set by main to an object on main's stack, which lives until qExec returns. Slots read it to
// decide whether to skip.
PrivateBus* bus = nullptr;

QAccessibleInterface* Of(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

// The events the window sends, kept in place of the platform's handler while a test listens.
struct Heard {
  QAccessible::Event type;
  int offset;  // the change's position or the caret, -1 for others
  QString text;
};
// Null except while a test is listening. Listen drops events while it is null, and cleanup nulls
// it before the list it points at goes out of scope.
QList<Heard>* heard = nullptr;

// Installed as Qt's update handler in place of the platform's. For inserts and removals it keeps
// the change position and text; for caret moves, the cursor position. Other events keep offset -1
// and empty text. Each static_cast relies on Qt's event type matching the event's class.
void Listen(QAccessibleEvent* event) {
  if (!heard) return;
  Heard h{event->type(), -1, {}};
  switch (event->type()) {
    case QAccessible::TextInserted: {
      auto* e = static_cast<QAccessibleTextInsertEvent*>(event);
      h.offset = e->changePosition();
      h.text = e->textInserted();
      break;
    }
    case QAccessible::TextRemoved: {
      auto* e = static_cast<QAccessibleTextRemoveEvent*>(event);
      h.offset = e->changePosition();
      h.text = e->textRemoved();
      break;
    }
    case QAccessible::TextCaretMoved:
      h.offset = static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition();
      break;
    default: break;
  }
  heard->append(h);
}

}  // namespace

// init builds a fresh file tree, data folder and window for every slot, and cleanup tears them
// down, so no state passes from one slot to the next.
class WindowAccessTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TempTree> tree;
  std::unique_ptr<TempTree> data;
  std::unique_ptr<TFMain> window;

  // The checks after it read the pane right after the click returns.
  void run() { QTest::mouseClick(window->Button2, Qt::LeftButton); }

 private slots:
  // The tree holds a CJK name, a nested folder and a name with U+2028. This way the pane's offsets
  // cover characters whose UTF-8 bytes outnumber their UTF-16 units. Accessibility is turned on
  // only after the window is shown and its folder set.
  void init() {
    qputenv("TMPDIR", "/tmp");
    tree = std::make_unique<TempTree>();
    tree->file("a.txt").file("中文名.txt").file("sub/b.txt").file("sub/深/c\u2028d.txt");
    data = std::make_unique<TempTree>();
    window = std::make_unique<TFMain>(data->root());
    window->SetYieldInterval(std::chrono::milliseconds(0));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->DirectoryListBox1->SetDirectory(tree->root());
    QAccessible::setActive(true);
  }

  // The listener is detached first, before the window is destroyed. Events sent while the window
  // is torn down then reach no list. The window goes before the data folder it writes into.
  void cleanup() {
    heard = nullptr;
    QAccessible::installUpdateHandler(nullptr);
    window.reset();
    data.reset();
    tree.reset();
  }

  // Only the window is a window to a screen reader: its panels are panels, and the status
  // line is the status bar whose changes are told.
  void windowPanelsAndStatusLineHaveTheirRoles() {
    QAccessibleInterface* main = Of(window.get());
    QVERIFY(main);
    QCOMPARE(main->role(), QAccessible::Window);
    // Every frame found is checked: PanelFrame frames must be panes, and no frame may claim the
    // Window role.
    for (QFrame* panel : window->findChildren<QFrame*>()) {
      QAccessibleInterface* a = Of(panel);
      if (a && panel->metaObject()->className() == QByteArray("PanelFrame")) {
        QCOMPARE(a->role(), QAccessible::Pane);
      }
      if (a) QVERIFY2(a->role() != QAccessible::Window, panel->metaObject()->className());
    }
    QCOMPARE(Of(window->statusLine)->role(), QAccessible::StatusBar);
    QCOMPARE(Of(window->statusLine)->text(QAccessible::Name), QString::fromUtf8("状态"));
  }

  void paneOffersItsTextCaretAndSelection() {
    run();
    QAccessibleInterface* pane = Of(window->RichEdit1);
    QVERIFY(pane);
    QCOMPARE(pane->role(), QAccessible::EditableText);
    QVERIFY(pane->state().editable && pane->state().multiLine);
    QAccessibleTextInterface* text = pane->textInterface();
    QVERIFY(text);
    QVERIFY(pane->editableTextInterface());
    const QString whole = window->RichEdit1->Text();
    QCOMPARE(text->characterCount(), whole.size());
    QCOMPARE(text->text(0, text->characterCount()), whole);

    // Offsets count UTF-16 units, line ends included, whatever the bytes of the names.
    const QStringList lines = whole.split('\n');
    const int line = static_cast<int>(lines.indexOf(QRegularExpression(".*中文名.*")));
    QVERIFY(line > 0);
    int start = 0;
    for (int i = 0; i < line; ++i) start += lines[i].size() + 1;
    int from = -1, to = -1;
    // An offset two units into the line returns the whole line with its newline. It spans from
    // start to start plus length plus 1.
    QCOMPARE(text->textAtOffset(start + 2, QAccessible::LineBoundary, &from, &to),
             lines[line] + "\n");
    QCOMPARE(from, start);
    QCOMPARE(to, start + lines[line].size() + 1);
    const int name = start + static_cast<int>(lines[line].indexOf("中文名"));
    text->setCursorPosition(name + 2);
    QCOMPARE(text->cursorPosition(), name + 2);
    QCOMPARE(window->RichEdit1->Caret().line, static_cast<std::size_t>(line));
    // The three UTF-16 units from name to name+3 are exactly the three CJK characters, which are
    // six bytes more in UTF-8.
    text->setSelection(0, name, name + 3);
    QCOMPARE(window->RichEdit1->SelectedText(), QString("中文名"));
    QCOMPARE(text->selectionCount(), 1);
    text->selection(0, &from, &to);
    QCOMPARE(from, name);
    QCOMPARE(to, name + 3);

    // Edits from a screen reader are the user's: undone as one.
    QAccessibleEditableTextInterface* edit = pane->editableTextInterface();
    edit->replaceText(name, name + 3, "名");
    QVERIFY(window->RichEdit1->Text().contains("名.txt"));
    QVERIFY(!window->RichEdit1->Text().contains("中文名"));
    // "X\nY" adds a line, and deleteText(0, 3) removes exactly those three units again.
    edit->insertText(0, "X\nY");
    QVERIFY(window->RichEdit1->Text().startsWith("X\nY"));
    edit->deleteText(0, 3);
    // There are three accessible edits and three Undo calls, and the text is whole again. So each
    // replace, insert or delete is one undo step.
    window->RichEdit1->Undo();
    window->RichEdit1->Undo();
    window->RichEdit1->Undo();
    QCOMPARE(window->RichEdit1->Text(), whole);
  }

  void paneTellsOfItsChangesAndCaret() {
    if (!bus->Up()) QSKIP(bus->Why().c_str());  // nothing is told while no one listens
    // Listening starts only once Qt reports accessibility active, polled for up to 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 20000);
    QList<Heard> events;
    heard = &events;
    QAccessible::installUpdateHandler(Listen);
    run();
    const QString whole = window->RichEdit1->Text();
    QString inserted;
    // Joining the insert events in order must rebuild the whole pane text.
    for (const Heard& h : events) {
      if (h.type == QAccessible::TextInserted) {
        QCOMPARE(h.offset, inserted.size());  // each batch lands at the end of the text so far
        inserted += h.text;
      }
    }
    QCOMPARE(inserted, whole);

    events.clear();
    LinePane* text = window->RichEdit1;
    text->SetCaret({1, 0});
    const int lineStart = whole.indexOf('\n') + 1;
    QTest::keyClicks(text, "k");
    QTest::keyClick(text, Qt::Key_Backspace);
    QList<Heard> edits;
    for (const Heard& h : events) {
      if (h.type == QAccessible::TextInserted || h.type == QAccessible::TextRemoved) edits << h;
    }
    // One typed "k" and one Backspace must give exactly one insertion and one removal, both at the
    // caret's line start.
    QCOMPARE(edits.size(), 2);
    QCOMPARE(edits[0].type, QAccessible::TextInserted);
    QCOMPARE(edits[0].offset, lineStart);
    QCOMPARE(edits[0].text, QString("k"));
    QCOMPARE(edits[1].type, QAccessible::TextRemoved);
    QCOMPARE(edits[1].offset, lineStart);
    // Searched from the end, so this is the last caret move, which must come after the Backspace.
    const auto caret = std::find_if(events.rbegin(), events.rend(), [](const Heard& h) {
      return h.type == QAccessible::TextCaretMoved;
    });
    QVERIFY(caret != events.rend());
    QCOMPARE(caret->offset, lineStart);
  }

  void everyControlIsNamed() {
    TFMain& w = *window;
    const QList<QWidget*> controls = {w.DriveComboBox1,
                                      w.eFileType,
                                      w.Button2,
                                      w.stop,
                                      w.Button1,
                                      w.Label1,
                                      w.EditS,
                                      w.EditG,
                                      w.EditH,
                                      w.editSpace,
                                      w.cbPath,
                                      w.cbSpace,
                                      w.cbSize,
                                      w.Panel4,
                                      w.banner->WebBrowser1(),
                                      w.DirectoryListBox1,
                                      w.PageControl1,
                                      w.RichEdit1,
                                      w.preview->WebBrowser2(),
                                      w.statusLine};
    QStringList names;
    for (QWidget* control : controls) {
      const QString name = Of(control)->text(QAccessible::Name);
      QVERIFY2(!name.isEmpty(), qPrintable(control->objectName()));
      names << name;
    }
    QCOMPARE(Of(w.Button2)->text(QAccessible::Name), QString("开始"));
    QCOMPARE(Of(w.cbSpace)->text(QAccessible::Name), QString("目录线用空格"));
    QCOMPARE(Of(w.RichEdit1)->text(QAccessible::Name), QString("文本"));
    QCOMPARE(Of(w.preview->WebBrowser2())->text(QAccessible::Name), QString("网页"));
    // The four glyph edits share their label and are told apart.
    for (QLineEdit* glyph : {w.EditS, w.EditG, w.EditH, w.editSpace}) {
      QVERIFY(Of(glyph)->text(QAccessible::Name).startsWith(w.Label1->text()));
    }
    // Positions 6 to 9 of the controls list are EditS, EditG, EditH and editSpace. Reordering that
    // list breaks this slice.
    const QStringList glyphs = names.mid(6, 4);
    QCOMPARE(QSet<QString>(glyphs.begin(), glyphs.end()).size(), 4);
  }

  void atSpiReadsThePaneAfterARun() {
    if (!bus->Up()) QSKIP(bus->Why().c_str());
    const QString python = "/usr/bin/python3";
    // The test is skipped when the interpreter cannot import pyatspi.
    if (QProcess::execute(python, {"-c", "import pyatspi"}) != 0) {
      QSKIP("python3-pyatspi is not installed");
    }
    run();
    QProcess reader;
    // The reader gets this application's name, unique per process through main, and the pane's
    // accessible name "文本". It prints JSON with text, count and caret.
    reader.start(python, {QFINDTESTDATA("atspi_read_text.py"), QApplication::applicationName(),
                          QString::fromUtf8("文本")});
    // This process answers the reader's questions meanwhile, so its events keep running.
    QTRY_VERIFY_WITH_TIMEOUT(reader.state() == QProcess::NotRunning, 60000);
    QVERIFY2(reader.exitCode() == 0, reader.readAllStandardError().constData());
    const QJsonObject got = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    const QString whole = window->RichEdit1->Text();
    QCOMPARE(got["text"].toString(), whole);
    QCOMPARE(got["count"].toInt(), whole.size());
    // After a run the caret is expected at offset 0.
    QCOMPARE(got["caret"].toInt(), 0);
  }
};

// privateBus is declared before app and test. Destruction runs in reverse, so the daemon is ended
// only after the application is gone.
int main(int argc, char** argv) {
  PrivateBus privateBus;
  bus = &privateBus;
  // Qt's bridge to AT-SPI starts at once, as it would under a screen reader.
  qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
  QApplication app(argc, argv);
  // The pid in the name tells this process apart from any other copy of the test.
  QApplication::setApplicationName(QString("ramivue-access-%1").arg(getpid()));
  WindowAccessTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "window_access_test.moc"
