// The "网页" tab's preview in the real engine: the page's script and classes, reloading, a
// missing document, broken and refused documents, file links, deep trees, and what a hostile
// page can reach (nothing).
#include <unistd.h>
#include <QClipboard>
#include <QDBusConnection>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QtTest>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "lister/page/stylesheet.h"
#include "lister/pane/find_bar.h"
#include "lister/web/page_stream.h"
#include "lister/web/preview_menu.h"
#include "lister/web/web_preview.h"
#include "tests/lister/preview_window.h"
#include "tests/lister/web_engine_support.h"
#include "tests/lister/web_fixture.h"
#include "tests/support/temp_tree.h"

using namespace web_engine_support;
using namespace web_fixture;

namespace {

// The tests' own session bus, there before the application object and the engine look for one.
const PrivateSessionBus g_bus;

}  // namespace

/// A stand-in for the desktop's file manager on the bus: notes what it is asked to show.
class FileManagerStub : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

 public:
  QStringList shown;

 public slots:
  void ShowItems(const QStringList& uris, const QString&) { shown += uris; }
};

namespace {

struct Harness : PreviewWindow {
  void write(const std::string& body) { tree.file("tree.xml", Document(body)); }
  // Shows the tab and waits until its page (or error text) has loaded.
  bool show() {
    QSignalSpy shown(preview.get(), &WebPreview::previewShown);
    preview->ShowPreview();
    return shown.wait(60000);
  }
  QVariant js(const QString& script) const { return Run(view(), script); }
  QString text() const { return js("document.body.textContent").toString(); }
  // The run-shaped tree: root with a file, a subfolder with a file, an empty folder.
  void writeSample() {
    const std::string r = tree.root();
    write(Folder(r) + File(r + "/a.txt", "a.txt") + Folder(r + "/sub") +
          File(r + "/sub/b.txt", "b.txt(1k)") + End() + Folder(r + "/empty") + End() + End());
  }
};

// `folders` folders of `files` files each under one root, every name numbered.
std::string Wide(int folders, int files) {
  std::string body = Folder("/root");
  for (int d = 0; d < folders; ++d) {
    const std::string folder = "/root/d" + std::to_string(d);
    body += Folder(folder);
    for (int f = 0; f < files; ++f) {
      const std::string name = "f" + std::to_string(d) + "_" + std::to_string(f) + ".txt";
      body += File(folder + "/" + name, name);
    }
    body += End();
  }
  return body + End();
}

// The deepest nesting of elements in the page.
const QString kDomDepth =
    "(function () { var deepest = 0; (function walk(e, d) { deepest = Math.max(deepest, d);"
    " for (var c = e.firstElementChild; c; c = c.nextElementSibling) walk(c, d + 1); })"
    "(document.documentElement, 1); return deepest; })()";

// A stylesheet of someone else's that never ends: a template calling itself twice.
const char* kRunaway =
    "<?xml version=\"1.0\"?><xsl:stylesheet version=\"1.0\" "
    "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:template match=\"/\">"
    "<html><body><xsl:call-template name=\"r\"><xsl:with-param name=\"n\" select=\"60\"/>"
    "</xsl:call-template></body></html></xsl:template><xsl:template name=\"r\">"
    "<xsl:param name=\"n\"/><xsl:if test=\"$n &gt; 0\"><xsl:call-template name=\"r\">"
    "<xsl:with-param name=\"n\" select=\"$n - 1\"/></xsl:call-template><xsl:call-template "
    "name=\"r\"><xsl:with-param name=\"n\" select=\"$n - 1\"/></xsl:call-template></xsl:if>"
    "</xsl:template></xsl:stylesheet>";

const QString kToggles =
    "Array.from(document.querySelectorAll('span.clsSpace')).map(s => s.textContent).join('')";
const QString kLabelClasses =
    "Array.from(document.querySelectorAll('span[title]')).map(s => s.className).join(' ')";

/// Counts every connection made to it on 127.0.0.1 and answers none.
class WatchedServer : public QObject {
 public:
  WatchedServer() {
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        ++connections;
        socket->close();
        socket->deleteLater();
      }
    });
    server_.listen(QHostAddress::LocalHost);
  }
  QString base() const { return QString("http://127.0.0.1:%1").arg(server_.serverPort()); }
  QString ws() const { return QString("ws://127.0.0.1:%1").arg(server_.serverPort()); }
  int connections = 0;

 private:
  QTcpServer server_;
};

constexpr const char* kSecret = "secret-5813";

// Script that tries every way out of the page, noting what it got in the title.
QString EscapeScript(const QString& secretPath, const WatchedServer& server) {
  return QString(R"JS(
var got = [];
function note(what) { got.push(what); document.title = got.join('|'); }
var file = 'file://%1', web = '%2';
try { var x = new XMLHttpRequest(); x.open('GET', file, false); x.send(); note('xhr:' + x.responseText); }
catch (e) { note('xhr:blocked'); }
try { var y = new XMLHttpRequest(); y.open('GET', web + '/xhr', false); y.send(); note('xhr2:' + y.status); }
catch (e) { note('xhr2:blocked'); }
fetch(file).then(r => r.text()).then(t => note('fetch:' + t), () => note('fetch:blocked'));
fetch(web + '/fetch').then(r => note('fetch2:' + r.status), () => note('fetch2:blocked'));
var i1 = new Image(); i1.src = web + '/image'; var i2 = new Image(); i2.src = file;
document.addEventListener('DOMContentLoaded', function () {
  var f1 = document.createElement('iframe'); f1.src = file; document.body.appendChild(f1);
  var f2 = document.createElement('iframe'); f2.src = web + '/frame'; document.body.appendChild(f2);
  setTimeout(function () {
    try { note('frame:' + f1.contentDocument.body.textContent); } catch (e) { note('frame:blocked'); }
  }, 300);
  var link = document.createElement('link'); link.rel = 'stylesheet'; link.href = web + '/css';
  document.head.appendChild(link);
  try { new WebSocket('%3/ws'); } catch (e) { note('ws:blocked'); }
  var form = document.createElement('form'); form.method = 'post'; form.action = web + '/form';
  document.body.appendChild(form);
  try { form.submit(); } catch (e) { note('form:blocked'); }
  try { note('open:' + window.open(web + '/open')); } catch (e) { note('open:blocked'); }
  try { note('open2:' + window.open(file)); } catch (e) { note('open2:blocked'); }
  setTimeout(function () { location.href = web + '/navigate'; }, 400);
  setTimeout(function () { location.href = file; }, 700);
  setTimeout(function () { note('done'); }, 1200);
});
)JS")
      .arg(secretPath, server.base(), server.ws());
}

// The head and body of a page that runs `script` and links the server's "/clicked".
std::string HostilePage(const QString& script, const WatchedServer& server) {
  return "<head><script><![CDATA[" + script.toStdString() +
         "]]></script></head><body><a id=\"web\" href=\"" + server.base().toStdString() +
         "/clicked\">web</a></body>";
}

}  // namespace

class WebPreviewTest : public QObject {
  Q_OBJECT

  // Loads a hostile page and checks it reached nothing: no request to the server, nothing handed
  // to the desktop, the secret nowhere in the page, the view still on its own page.
  void checkContained(Harness& h, WatchedServer& server) {
    DesktopCatcher files("file"), web("http");
    QVERIFY(h.show());
    const QUrl page = h.view()->url();
    QCOMPARE(page.scheme(), QString("ramivue"));
    QTRY_VERIFY_WITH_TIMEOUT(h.view()->title().contains("done"), 30000);
    QTest::qWait(1500);  // let anything late arrive
    const QString title = h.view()->title();
    QVERIFY2(!title.contains(kSecret), qPrintable(title));
    QVERIFY(!h.js("document.documentElement.outerHTML").toString().contains(kSecret));
    // A real click on a link to the server is no way out either.
    QVERIFY(ClickAt(h.view(), "#web"));
    QTest::qWait(1500);
    QCOMPARE(server.connections, 0);
    QCOMPARE(files.urls, QList<QUrl>());
    QCOMPARE(web.urls, QList<QUrl>());
    QCOMPARE(h.view()->url(), page);
  }

  // Right-clicks `selector` and returns the preview's menu that comes up.
  static QMenu* menuAt(Harness& h, const QString& selector) {
    QMenu* menu = nullptr;
    const auto connection = QObject::connect(h.preview->Menu(), &PreviewMenu::menuShown,
                                             [&](QMenu* shown) { menu = shown; });
    if (RightClickAt(h.view(), selector)) {
      (void)QTest::qWaitFor([&] { return menu != nullptr; }, 10000);
    }
    QObject::disconnect(connection);
    return menu;
  }

  static QStringList entries(QMenu* menu) {
    QStringList texts;
    for (QAction* action : menu->actions()) {
      if (!action->isSeparator()) texts << action->text();
    }
    return texts;
  }

  static void trigger(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
      if (action->text() == text) {
        menu->close();
        action->trigger();
        return;
      }
    }
    QFAIL(qPrintable("no entry " + text));
  }

  // Children of this process running this very program: a transformation's child process.
  static int childTransforms() {
    int count = 0;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      std::ifstream stat(entry.path() / "stat");
      std::string pid, name, state;
      long parent = 0;
      if (!(stat >> pid >> name >> state >> parent) || parent != getpid()) continue;
      std::error_code ec;
      if (std::filesystem::read_symlink(entry.path() / "exe", ec).string() == self) ++count;
    }
    return count;
  }

 private slots:
  void everyFolderStartsOpenAndTogglesCloseAndReopen() {
    Harness h;
    h.writeSample();
    QVERIFY(h.show());
    QCOMPARE(h.js(kToggles).toString(), QString("-.-.."));
    QCOMPARE(h.js("document.querySelectorAll('span[title]')[4].textContent").toString(),
             QString::fromStdString(h.tree.root() + "/empty "));

    const QString sub = "document.querySelectorAll('span.clsSpace[onclick]')[1]";
    const QString state = "[" + sub + ".textContent, " + sub +
                          ".parentElement.getAttribute('Expanded'), " + sub +
                          ".parentElement.lastElementChild.className, " +
                          "document.querySelectorAll('a')[1].offsetParent !== null].join()";
    QCOMPARE(h.js(state).toString(), QString("-,true,shown,true"));
    h.js(sub + ".click()");
    QCOMPARE(h.js(state).toString(), QString("+,false,hide,false"));
    h.js(sub + ".click()");
    QCOMPARE(h.js(state).toString(), QString("-,true,shown,true"));

    // Expand acts on toggles of folders only.
    QCOMPARE(h.js("Expand(document.querySelector('span.clsLabel'))").toBool(), false);
    QCOMPARE(h.js("Expand(document.querySelectorAll('span.clsSpace')[1])").toBool(), false);
    QCOMPARE(h.js(kToggles).toString(), QString("-.-.."));

    // The toggles are the small squares the style describes, not stretched inline boxes.
    const QVariantList box =
        h.js("(r => [r.width, r.height])(document.querySelector('span.clsSpace > span')"
             ".getBoundingClientRect())")
            .toList();
    QCOMPARE(box, QVariantList({11, 11}));
  }

  void clickMarksOneLabelAtATime() {
    Harness h;
    h.writeSample();
    QVERIFY(h.show());
    const QString labels = "document.querySelectorAll('span[title]')";
    QCOMPARE(h.js(kLabelClasses).toString(),
             QString("clsLabel clsLabel clsLabel clsLabel clsLabel"));

    h.js(labels + "[0].click()");
    QCOMPARE(h.js(kLabelClasses).toString(),
             QString("clsCurrentHasFocus clsLabel clsLabel clsLabel clsLabel"));
    QCOMPARE(h.js("(s => s.backgroundColor + ' ' + s.borderTopStyle + ' ' + s.borderTopColor)("
                  "getComputedStyle(" +
                  labels + "[0]))")
                 .toString(),
             QString("rgb(255, 255, 255) solid rgb(153, 153, 153)"));

    h.js(labels + "[2].click()");
    QCOMPARE(h.js(kLabelClasses).toString(),
             QString("clsLabel clsLabel clsCurrentHasFocus clsLabel clsLabel"));
    h.js(labels + "[2].click()");
    QCOMPARE(h.js(kLabelClasses).toString(),
             QString("clsLabel clsLabel clsLabel clsLabel clsLabel"));

    // The real mouse runs the whole chain: over, down, up, click.
    QVERIFY(ClickAt(h.view(), "span[title$=\"/empty \"]"));
    QTRY_COMPARE(h.js(labels + "[4].className").toString(), QString("clsCurrentHasFocus"));
  }

  void missingDocumentKeepsWhatWasShown() {
    Harness h;
    QSignalSpy started(h.view(), &QWebEngineView::loadStarted);
    h.preview->ShowPreview();  // before any run: how to fill the tab
    QVERIFY(!h.preview->IsBusy());
    QTRY_VERIFY(h.text().contains(QString::fromUtf8("按“开始”")));
    h.preview->ShowPreview();  // said once
    h.writeSample();
    QVERIFY(h.show());
    QCOMPARE(started.count(), 2);

    std::remove(h.tree.path("tree.xml").c_str());
    h.preview->ShowPreview();
    QVERIFY(!h.preview->IsBusy());
    QCOMPARE(h.js(kToggles).toString(), QString("-.-.."));

    h.write(Folder("/again") + End());  // every showing renders the document afresh
    QVERIFY(h.show());
    QCOMPARE(started.count(), 3);
    QCOMPARE(h.js(kToggles).toString(), QString("."));
    // The page came from memory: nothing but the document and the stylesheet in the folder.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(h.tree.root())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    QCOMPARE(names, std::vector<std::string>({"tree.xml", "tree.xsl"}));
  }

  void noDataFolderShowsNothing() {
    QWidget window;
    WebPreview preview(std::nullopt, &window);
    QSignalSpy started(preview.WebBrowser2(), &QWebEngineView::loadStarted);
    preview.ShowPreview();
    QVERIFY(!preview.IsBusy());
    QTest::qWait(200);
    QCOMPARE(started.count(), 0);
  }

  void theTabSaysItIsWorkingUntilThePageIsShown() {
    Harness h;
    h.writeSample();
    auto* note = h.view()->findChild<QLabel*>("PreviewProgress");
    QVERIFY(note);
    QSignalSpy shown(h.preview.get(), &WebPreview::previewShown);
    h.preview->ShowPreview();
    QVERIFY(note->isVisible());
    QVERIFY(h.preview->IsBusy());
    QVERIFY(shown.wait(60000));
    QVERIFY(!note->isVisible());
    QVERIFY(!h.preview->IsBusy());
  }

  void failuresShowAnErrorNotTheOldPage() {
    Harness h;
    h.writeSample();
    QVERIFY(h.show());
    QCOMPARE(h.js("document.querySelectorAll('.clsItem').length").toInt(), 5);
    h.tree.file("tree.xsl", "<xsl:stylesheet");
    QVERIFY(h.show());
    QVERIFY(h.text().startsWith("无法显示 tree.xml：cannot read stylesheet "));
    QCOMPARE(h.js("document.querySelectorAll('.clsItem').length").toInt(), 0);

    // A document with declarations is refused, whichever stylesheet; the message says why.
    lister::EnsureStylesheet(h.tree.root());
    std::remove(h.tree.path("tree.xsl").c_str());
    lister::EnsureStylesheet(h.tree.root());
    h.tree.file("tree.xml",
                "<?xml version=\"1.0\"?><?xml-stylesheet type=\"text/xsl\" "
                "href=\"tree.xsl\"?><!DOCTYPE TreeView [<!ENTITY a \"aaaaaaaa\">"
                "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;"
                "&b;&b;&b;\">]><TreeView><Tree Text=\"&c;\"/></TreeView>");
    QVERIFY(h.show());
    QCOMPARE(h.text(), QString::fromStdString("无法显示 tree.xml：" + h.tree.path("tree.xml") +
                                              " holds a document type declaration, which tree "
                                              "documents never have"));
    QVERIFY(!h.text().contains("aaaaaaaa"));

    // A stylesheet named anywhere but beside the document gets the missing one's message.
    h.tree.file("elsewhere/tree.xsl", std::string(lister::CarriedStylesheet()));
    h.tree.file("tree.xml", Document(Folder("/r") + End(), h.tree.path("elsewhere/tree.xsl")));
    QVERIFY(h.show());
    QVERIFY(h.text().startsWith("无法显示 tree.xml：cannot read stylesheet "));
  }

  void fileLinkOpensTheFileOnTheDesktop() {
    Harness h;
    h.writeSample();
    QVERIFY(h.show());
    const QUrl page = h.view()->url();
    DesktopCatcher files("file");
    QVERIFY(ClickAt(h.view(), "a"));
    QTRY_COMPARE_WITH_TIMEOUT(files.urls.size(), 1, 30000);
    QCOMPARE(files.urls[0].toLocalFile(), QString::fromStdString(h.tree.root() + "/a.txt"));
    QCOMPARE(h.view()->url(), page);
    // A click by script is no click of the user's.
    QTest::qWait(2500);
    h.js("document.querySelector('a').click()");
    QTest::qWait(1500);
    QCOMPARE(files.urls.size(), 1);
  }

  void hostileStylesheetReachesNothing() {
    Harness h;
    WatchedServer server;
    h.tree.file("secret.txt", kSecret);
    h.writeSample();
    const QString script = EscapeScript(QString::fromStdString(h.tree.path("secret.txt")), server);
    h.tree.file("tree.xsl",
                "<?xml version=\"1.0\"?><xsl:stylesheet version=\"1.0\" "
                "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:output method=\"html\"/>"
                "<xsl:template match=\"/\"><html>" +
                    HostilePage(script, server) + "</html></xsl:template></xsl:stylesheet>");
    checkContained(h, server);
  }

  void hostileDocumentReachesNothing() {
    // A document that names itself as its stylesheet (XSLT's simplified form): it sits beside
    // itself, so it is applied, and its script runs.
    Harness h;
    WatchedServer server;
    h.tree.file("secret.txt", kSecret);
    const QString script = EscapeScript(QString::fromStdString(h.tree.path("secret.txt")), server);
    h.tree.file("tree.xml",
                "<?xml version=\"1.0\"?><?xml-stylesheet type=\"text/xsl\" href=\"tree.xml\"?>"
                "<html xsl:version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">" +
                    HostilePage(script, server) + "</html>");
    checkContained(h, server);
  }

  void endReachesTheLastRowInOnePress() {
    Harness h;
    h.write(Wide(300, 15));  // most folders start out of view, never laid out
    QVERIFY(h.show());
    const QString lastInView =
        "(function () { var rows = document.querySelectorAll('.clsItem');"
        " var r = rows[rows.length - 1].getBoundingClientRect();"
        " return r.height > 0 && r.top >= 0 && r.bottom <= innerHeight + 1; })()";
    QVERIFY(!h.js(lastInView).toBool());
    PressKey(h.view(), Qt::Key_End);
    QTRY_VERIFY_WITH_TIMEOUT(h.js(lastInView).toBool(), 10000);
    QTest::qWait(500);  // and nothing laid out since has pushed it away
    QVERIFY(h.js(lastInView).toBool());
    // The same after every folder was closed and opened again from the menu.
    QMenu* menu = menuAt(h, "span.clsLabel");
    QVERIFY(menu);
    trigger(menu, QStringLiteral("全部折叠"));
    QTRY_COMPARE(h.js("document.querySelectorAll('div.shown').length").toInt(), 0);
    h.preview->Menu()->ExpandAll();
    QTRY_COMPARE(h.js("document.querySelectorAll('div.hide').length").toInt(), 0);
    h.js("scrollTo(0, 0)");
    PressKey(h.view(), Qt::Key_End, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(h.js(lastInView).toBool(), 10000);
  }

  void expandAllAndCollapseAllGoThroughThePageToggles() {
    Harness h;
    const std::string r = h.tree.root();
    h.write(Folder(r) + Folder(r + "/a") + Folder(r + "/a/b") + File(r + "/a/b/f", "f") + End() +
            End() + Folder(r + "/shut", "false") + File(r + "/shut/g", "g") + End() + End());
    QVERIFY(h.show());
    QCOMPARE(h.js(kToggles).toString(), QString("---.+."));
    QMenu* menu = menuAt(h, "span.clsLabel");
    QVERIFY(menu);
    // No entry that does nothing: no back, no view source, no save.
    QCOMPARE(entries(menu), QStringList({QStringLiteral("查找"), QStringLiteral("全部展开"),
                                         QStringLiteral("全部折叠")}));
    trigger(menu, QStringLiteral("全部展开"));
    QTRY_COMPARE(h.js(kToggles).toString(), QString("---.-."));
    const QString states =
        "Array.from(document.querySelectorAll('div.clsItem[Expanded]')).map(e => "
        "e.getAttribute('Expanded') + ':' + e.lastElementChild.className).join()";
    QCOMPARE(h.js(states).toString(), QString("true:shown,true:shown,true:shown,true:shown"));
    menu = menuAt(h, "span.clsLabel");
    QVERIFY(menu);
    trigger(menu, QStringLiteral("全部折叠"));
    QTRY_COMPARE(h.js(kToggles).toString(), QString("+++.+."));
    QCOMPARE(h.js(states).toString(), QString("false:hide,false:hide,false:hide,false:hide"));
    // The page's own toggle still works afterwards.
    h.js("document.querySelector('span.clsSpace').click()");
    QCOMPARE(h.js(kToggles).toString(), QString("-++.+."));
  }

  void findCountsTheMatchesAndMovesThroughThem() {
    Harness h;
    h.write(Wide(40, 10));
    QVERIFY(h.show());
    h.find->Open();
    QVERIFY(h.find->isVisible());
    QTest::keyClicks(h.find->Field(), "F39_9");  // in the last folder, any case
    QTRY_COMPARE(h.find->CountText(), QString("1/1"));
    QTRY_VERIFY(h.js("scrollY").toInt() > 0);  // scrolled to it
    h.find->Field()->selectAll();
    // f3_0..f3_9 and f30_0..f39_9: the search goes on from where the last match was, the
    // last of them, and wraps round.
    QTest::keyClicks(h.find->Field(), "f3");
    QTRY_COMPARE(h.find->CountText(), QString("110/110"));
    const int atLast = h.js("scrollY").toInt();
    QTest::keyClick(h.find->Field(), Qt::Key_Return);
    QTRY_COMPARE(h.find->CountText(), QString("1/110"));
    QTRY_VERIFY(h.js("scrollY").toInt() < atLast);  // back up to the first
    QTest::keyClick(h.find->Field(), Qt::Key_Return, Qt::ShiftModifier);
    QTRY_COMPARE(h.find->CountText(), QString("110/110"));
    QTest::keyClick(h.find->Field(), Qt::Key_Escape);
    QVERIFY(!h.find->isVisible());
  }

  void aRunawayStylesheetIsCancelledFromTheNote() {
    Harness h;
    h.writeSample();
    h.tree.file("tree.xsl", kRunaway);
    QSignalSpy shown(h.preview.get(), &WebPreview::previewShown);
    h.preview->ShowPreview();
    auto* cancel = h.view()->findChild<QPushButton*>("PreviewCancel");
    QVERIFY(cancel);
    QVERIFY(cancel->isVisible());
    QTest::qWait(300);
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(shown.wait(30000));
    QCOMPARE(h.text(), QString("无法显示 tree.xml：已取消生成网页"));
    QTRY_COMPARE(childTransforms(), 0);
  }

  void leavingTheTabCancelsAndClosingEndsTheTransform() {
    {
      Harness h;
      h.writeSample();
      h.tree.file("tree.xsl", kRunaway);
      QSignalSpy shown(h.preview.get(), &WebPreview::previewShown);
      h.preview->ShowPreview();
      QTest::qWait(300);
      h.window.hide();  // as the tab sheet is hidden when the other tab is chosen
      QVERIFY(shown.wait(30000));
      QCOMPARE(h.text(), QString("无法显示 tree.xml：已取消生成网页"));
    }
    Harness h;
    h.writeSample();
    h.tree.file("tree.xsl", kRunaway);
    h.preview->ShowPreview();
    QTRY_COMPARE(childTransforms(), 1);
    h.preview.reset();  // the window closes: this returns, and the child is gone
    QCOMPARE(childTransforms(), 0);
  }

  void foldersDeeperThanTheEngineNestsComeOutFlatWithANote() {
    Harness h;
    constexpr int kLevels = 1000;
    std::string body;
    for (int i = 0; i < kLevels; ++i) body += Folder("d" + std::to_string(i)) + File("/f", "f");
    for (int i = 0; i < kLevels; ++i) body += End();
    h.write(body);
    QVERIFY(h.show());
    h.js("RamivueRows.makeAll()");  // rows past the first ones are made as they come near
    QCOMPARE(h.js("document.querySelectorAll('.clsItem').length").toInt(), 2 * kLevels);
    QCOMPARE(h.js("document.querySelectorAll('a').length").toInt(), kLevels);
    // The engine nests at most 512 elements; the page stays below that.
    QVERIFY(h.js(kDomDepth).toInt() < 512);
    auto* note = h.view()->findChild<QLabel*>("PreviewDeepNote");
    QVERIFY(note);
    QVERIFY(note->isVisible());
    QVERIFY(note->text().contains("250"));
    // The deepest folder's row is there, with its toggle.
    QCOMPARE(h.js("document.querySelector('span[title^=\"d999\"]').previousElementSibling"
                  ".textContent")
                 .toString(),
             QString("-"));
    // A stylesheet of someone else's cannot be made flat: the document is refused, saying why.
    std::string xsl(lister::CarriedStylesheet());
    xsl.replace(xsl.find("clsLabel\" onmouseover"), 8, "clsLabel2");
    h.tree.file("tree.xsl", xsl);
    QVERIFY(h.show());
    QVERIFY2(h.text().contains("nests folders deeper than the 250 levels a page can show"),
             qPrintable(h.text()));
    QVERIFY(!note->isVisible());
  }

  void aQuicklyRefusedDocumentIsShownEveryTimeAndSaysWhy() {
    Harness h;
    h.tree.file("tree.xml", Head() + "<Tree>\r\n</TreeView>\r\n");
    for (int i = 0; i < 6; ++i) {
      QVERIFY(h.show());
      QVERIFY2(h.text().contains(QString::fromStdString(h.tree.path("tree.xml")) + ": line 5: "),
               qPrintable(h.text()));
    }
  }

  void fileLinkMenuOpensShowsInItsFolderAndCopiesThePath() {
    QVERIFY2(!g_bus.address.isEmpty(), "dbus-daemon did not start");
    Harness h;
    h.writeSample();
    QVERIFY(h.show());
    const QString file = QString::fromStdString(h.tree.root() + "/a.txt");
    const QUrl fileUrl = QUrl::fromLocalFile(file);
    QMenu* menu = menuAt(h, "a");
    QVERIFY(menu);
    QCOMPARE(entries(menu).mid(0, 3),
             QStringList({QStringLiteral("打开"), QStringLiteral("打开所在文件夹"),
                          QStringLiteral("复制路径")}));
    DesktopCatcher files("file");
    trigger(menu, QStringLiteral("打开"));
    QCOMPARE(files.urls, QList<QUrl>({fileUrl}));

    trigger(menuAt(h, "a"), QStringLiteral("复制路径"));
    QCOMPARE(QApplication::clipboard()->text(), file);

    // No file manager on the bus: its folder is opened instead.
    trigger(menuAt(h, "a"), QStringLiteral("打开所在文件夹"));
    QTRY_COMPARE(files.urls.size(), 2);
    QCOMPARE(files.urls[1], QUrl::fromLocalFile(QString::fromStdString(h.tree.root())));

    // With one, it is asked to show the file itself.
    FileManagerStub stub;
    QDBusConnection bus = QDBusConnection::connectToBus(g_bus.address, "file-manager-stub");
    QVERIFY(bus.registerObject("/org/freedesktop/FileManager1", &stub,
                               QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService("org.freedesktop.FileManager1"));
    trigger(menuAt(h, "a"), QStringLiteral("打开所在文件夹"));
    QTRY_COMPARE(stub.shown, QStringList({fileUrl.toString(QUrl::FullyEncoded)}));
    QTest::qWait(300);
    QCOMPARE(files.urls.size(), 2);
    bus.unregisterService("org.freedesktop.FileManager1");
    QDBusConnection::disconnectFromBus("file-manager-stub");
  }

  void withoutAnOpenerAMessageNamesTheFile() {
    Harness h;
    h.writeSample();
    QVERIFY(h.show());
    // No handler and no launcher to be found: the desktop has no opener.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(h.tree.path("no-programs")));
    trigger(menuAt(h, "a"), QStringLiteral("打开"));
    qputenv("PATH", path);
    QMessageBox* box = nullptr;
    QTRY_VERIFY((box = h.view()->findChild<QMessageBox*>("NoOpenerMessage")) != nullptr);
    QVERIFY(box->text().contains(QString::fromStdString(h.tree.root() + "/a.txt")));
    box->accept();
  }

  void thePageMakerWaitsForTheEngine() {
    constexpr qint64 kPiece = 1 << 20, kPieces = 64;
    auto stream = std::make_unique<PageStream>();
    std::shared_ptr<PageStream::Writer> writer = stream->writer();
    std::atomic<qint64> written{0};
    std::thread maker([&] {
      const QByteArray piece(kPiece, 'x');
      for (int i = 0; i < kPieces && writer->Append(piece); ++i) written += kPiece;
      writer->Finish();
    });
    QTRY_VERIFY(written.load() >= PageStream::kQueuedBytes);
    QTest::qWait(300);  // as long as nothing reads, the maker waits
    QVERIFY(written.load() <= PageStream::kQueuedBytes + kPiece);
    QVERIFY(stream->bytesAvailable() <= PageStream::kQueuedBytes + kPiece);
    // Reading lets it go on, to the end.
    qint64 read = 0;
    QTRY_VERIFY_WITH_TIMEOUT((read += stream->read(1 << 22).size(), stream->atEnd()), 30000);
    maker.join();
    QCOMPARE(read, kPiece * kPieces);

    // A cancel, or the engine letting go of the page, wakes a waiting maker and stops it.
    stream = std::make_unique<PageStream>();
    writer = stream->writer();
    written = 0;
    std::thread stopped([&] {
      const QByteArray piece(kPiece, 'x');
      while (writer->Append(piece)) written += kPiece;
    });
    QTRY_VERIFY(written.load() >= PageStream::kQueuedBytes);
    writer->Cancel();
    stopped.join();
    stream = std::make_unique<PageStream>();
    writer = stream->writer();
    written = 0;
    std::thread gone([&] {
      while (writer->Append(QByteArray(kPiece, 'x'))) written += kPiece;
    });
    QTRY_VERIFY(written.load() >= PageStream::kQueuedBytes);
    stream.reset();
    gone.join();
  }

  void tenThousandLevelsRender() {
    Harness h;
    std::string body;
    for (int i = 0; i < 10000; ++i) body += Folder("d");
    body += File("/f", "f");
    for (int i = 0; i < 10000; ++i) body += End();
    h.write(body);
    QVERIFY(h.show());
    h.js("RamivueRows.makeAll()");  // past the first rows, the page holds them as data
    QCOMPARE(h.js("document.querySelectorAll('.clsItem').length").toInt(), 10001);
    QCOMPARE(h.js("document.querySelectorAll('a').length").toInt(), 1);
  }
};

QTEST_MAIN(WebPreviewTest)
#include "web_preview_test.moc"
