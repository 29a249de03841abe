// The "网页" tab's preview in the real engine: the page's script and classes, reloading, a
// missing document, broken and refused documents, file links, deep trees, and what a hostile
// page can reach (nothing).
#include <QLabel>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QtTest>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "lister/app/web_preview.h"
#include "lister/core/stylesheet.h"
#include "tests/lister/web_engine_support.h"
#include "tests/lister/web_fixture.h"
#include "tests/support/temp_tree.h"

using namespace web_engine_support;
using namespace web_fixture;

namespace {

// A shown window holding the preview of a temporary data folder.
struct Harness {
  testing_support::TempTree tree;
  QWidget window;
  std::unique_ptr<WebPreview> preview;

  Harness() {
    lister::EnsureStylesheet(tree.root());
    auto* layout = new QVBoxLayout(&window);
    preview = std::make_unique<WebPreview>(tree.root(), &window);
    layout->addWidget(preview->WebBrowser2());
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
  }
  QWebEngineView* view() const { return preview->WebBrowser2(); }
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
    h.preview->ShowPreview();  // before any run: nothing
    QVERIFY(!h.preview->IsBusy());
    h.writeSample();
    QVERIFY(h.show());
    QCOMPARE(started.count(), 1);

    std::remove(h.tree.path("tree.xml").c_str());
    h.preview->ShowPreview();
    QVERIFY(!h.preview->IsBusy());
    QCOMPARE(h.js(kToggles).toString(), QString("-.-.."));

    h.write(Folder("/again") + End());  // every showing renders the document afresh
    QVERIFY(h.show());
    QCOMPARE(started.count(), 2);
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
    QVERIFY(h.text().startsWith("Cannot show tree.xml: cannot read stylesheet "));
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
    QCOMPARE(h.text(), QString::fromStdString("Cannot show tree.xml: " + h.tree.path("tree.xml") +
                                              " holds a document type declaration, which tree "
                                              "documents never have"));
    QVERIFY(!h.text().contains("aaaaaaaa"));

    // A stylesheet named anywhere but beside the document gets the missing one's message.
    h.tree.file("elsewhere/tree.xsl", std::string(lister::CarriedStylesheet()));
    h.tree.file("tree.xml", Document(Folder("/r") + End(), h.tree.path("elsewhere/tree.xsl")));
    QVERIFY(h.show());
    QVERIFY(h.text().startsWith("Cannot show tree.xml: cannot read stylesheet "));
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

  void tenThousandLevelsRender() {
    Harness h;
    std::string body;
    for (int i = 0; i < 10000; ++i) body += Folder("d");
    body += File("/f", "f");
    for (int i = 0; i < 10000; ++i) body += End();
    h.write(body);
    QVERIFY(h.show());
    QCOMPARE(h.js("document.querySelectorAll('.clsItem').length").toInt(), 10001);
    QCOMPARE(h.js("document.querySelectorAll('a').length").toInt(), 1);
  }
};

QTEST_MAIN(WebPreviewTest)
#include "web_preview_test.moc"
