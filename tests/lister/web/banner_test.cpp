// The banner panel against pages served on the loopback address by the test itself, and
// against a closed port. The engine may reach one site, the banner's: 127.0.0.1 on a port chosen
// when the test starts, before any page exists.
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QtTest>

#include "lister/core/banner_notice.h"
#include "lister/core/build_settings.h"
#include "lister/web/banner.h"
#include "lister/web/request_filter.h"
#include "lister/web/web_lockdown.h"
#include "tests/lister/web_engine_support.h"
#include "tests/support/temp_tree.h"

using namespace web_engine_support;

namespace {

// Chosen once in initTestCase and registered as the engine's only reachable site. PageServer,
// StallingServer and ClosedPort all default to it.
quint16 g_sitePort = 0;

/// A port on 127.0.0.1 where nothing listens just now.
quint16 FreePort() {
  // Listening on port 0 lets the system pick an unused port. The probe closes when it goes out of
  // scope, so nothing listens on the returned port.
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost);
  return probe.serverPort();
}

/// Answers every request on the banner's site (or `port`) with one HTML page; `heads` holds the
/// head of each request.
class PageServer : public QObject {
 public:
  // Tests that build no server leave g_sitePort unbound, and that is what ClosedPort relies on.
  explicit PageServer(QByteArray body, quint16 port = g_sitePort) : body_(std::move(body)) {
    connect(&server_, &QTcpServer::newConnection, this, &PageServer::answer);
    server_.listen(QHostAddress::LocalHost, port);
  }
  QList<QByteArray> heads;
  int connections = 0;
  QUrl url() const {
    return QUrl(QString("http://127.0.0.1:%1/banner.html").arg(server_.serverPort()));
  }
  quint16 port() const { return server_.serverPort(); }

 private:
  void answer() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      ++connections;
      // Every chunk read is recorded in heads. A reply goes out only from the read whose chunk
      // holds the blank line that ends a request head.
      connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
        const QByteArray head = socket->readAll();
        heads.append(head);
        if (!head.contains("\r\n\r\n")) return;  // whole request head
        // Content-Length and Connection: close mark where the page ends. no-store asks the engine
        // not to keep this page for a later test that serves a different body on the same port.
        socket->write(
            "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
            "Cache-Control: no-store\r\nConnection: close\r\nContent-Length: " +
            QByteArray::number(body_.size()) + "\r\n\r\n" + body_);
        socket->disconnectFromHost();
      });
      // Each accepted socket frees itself once the peer or the reply closes the connection.
      connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
  }
  QTcpServer server_;
  QByteArray body_;
};

/// Accepts connections and sends the head and part of a page, never the rest.
class StallingServer : public QObject {
 public:
  StallingServer() {
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // The declared length of 100000 bytes is far more than the few bytes sent, so the load
        // never completes. Only the banner's patience timeout can end it.
        socket->write(
            "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 100000\r\n\r\n"
            "<html><body><p>never ends");
      }
    });
    server_.listen(QHostAddress::LocalHost, g_sitePort);
  }
  QUrl url() const {
    return QUrl(QString("http://127.0.0.1:%1/banner.html").arg(server_.serverPort()));
  }

 private:
  QTcpServer server_;
};

/// The banner's address, where nothing listens.
QUrl ClosedPort() { return QUrl(QString("http://127.0.0.1:%1/banner.html").arg(g_sitePort)); }

// window is declared before banner, so it exists when banner is constructed with it as parent, and
// banner is destroyed first.
struct Panel {
  QWidget window;
  Banner banner;
  explicit Panel(const QUrl& address, std::chrono::milliseconds patience = std::chrono::seconds(10))
      : banner(&window, address, patience) {
    (new QVBoxLayout(&window))->addWidget(banner.WebBrowser1());
    window.resize(431, 79);
    window.show();
  }
  /// Starts the banner and returns how the first completed document was judged.
  QVariant settle() {
    // The spy is attached before StartBanner so that an emission made during the call is not
    // missed.
    QSignalSpy settled(&banner, &Banner::bannerSettled);
    banner.StartBanner();
    // On timeout this returns an invalid QVariant. That value equals neither QVariant(true) nor
    // QVariant(false), so the caller's QCOMPARE fails.
    if (!settled.wait(30000)) return {};
    return settled.first().first();
  }
  QString body() { return Run(banner.WebBrowser1(), "document.body.innerHTML").toString(); }
};

// The exact markup the notice page must have. The tests compare body innerHTML against it.
const QString kNotice = QString::fromStdString(lister::BannerNoticeHtml());

}  // namespace

class BannerTest : public QObject {
  Q_OBJECT

 private slots:
  // initTestCase runs before every other slot, so the site is registered before any server listens
  // on its port.
  void initTestCase() {
    g_sitePort = FreePort();
    QVERIFY(web_lockdown::SetReachableSite(QUrl(QString("http://127.0.0.1:%1/").arg(g_sitePort))));
  }

  // The hidden element carrying lister::kBannerMarker is what makes the page count as the maker's.
  // settle must report true, and the page must be left in place.
  void makersPageStays() {
    PageServer server("<html><body><p>Banner of the maker</p><i hidden>" +
                      QByteArray(lister::kBannerMarker) + "</i></body></html>");
    Panel panel(server.url());
    QCOMPARE(panel.settle(), QVariant(true));
    QVERIFY(panel.body().startsWith("<p>Banner of the maker</p>"));
  }

  // A page without the marker settles as false, and the notice replaces it.
  void foreignPageGivesWayToTheNotice() {
    PageServer server("<html><body><p>Somebody else's page</p></body></html>");
    Panel panel(server.url());
    QCOMPARE(panel.settle(), QVariant(false));
    QCOMPARE(panel.body(), kNotice);
    // Reads the notice's hidden input value, its link target and its visible text, joined with
    // '|'. The home page address appears twice in the expected string: once as the href and once
    // in the first text line.
    QCOMPARE(Run(panel.banner.WebBrowser1(),
                 "[document.querySelector('input[type=hidden]').value,"
                 " document.querySelector('a').getAttribute('href'),"
                 " document.body.innerText].join('|')")
                 .toString(),
             QString("%1|%2|Quorva %2\n%3")
                 .arg(lister::kBannerMarker, lister::kHomePageUrl, lister::kBannerProducts));
  }

  // No server is created here, so the connection to the site's port is refused.
  void unreachableAddressShowsTheNotice() {
    Panel panel(ClosedPort());
    QCOMPARE(panel.settle(), QVariant(false));
    QCOMPARE(panel.body(), kNotice);
  }

  // The expected values are a link colour and underline and a white page with black text.
  void noticeHasThePagesOwnLook() {
    Panel panel(ClosedPort());
    QCOMPARE(panel.settle(), QVariant(false));
    // Not the engine's error page: a plain page whose link looks like a link.
    QCOMPARE(
        Run(panel.banner.WebBrowser1(),
            "(function () { var a = getComputedStyle(document.querySelector('a'));"
            " var b = getComputedStyle(document.body);"
            " return [a.color, a.textDecorationLine, b.backgroundColor, b.color].join('|'); })()")
            .toString(),
        QString("rgb(0, 0, 238)|underline|rgb(255, 255, 255)|rgb(0, 0, 0)"));
  }

  // The page tries to read a local file three ways: XHR, fetch and an iframe. At 300 ms it tries
  // to navigate away, and at 800 ms it notes "done". Each outcome is appended to the title, so the
  // title shows what succeeded.
  void pageReadsNoLocalFileAndLeavesOnlyOnAClick() {
    testing_support::TempTree tree;
    tree.file("secret.txt", "secret-2718");
    const QString file = "file://" + QString::fromStdString(tree.path("secret.txt"));
    PageServer server(
        "<html><head><title>t</title><script>"
        "var got = []; function note(w) { got.push(w); document.title = got.join('|'); }"
        "try { var x = new XMLHttpRequest(); x.open('GET', '" +
        file.toUtf8() +
        "', false); x.send(); note('xhr:' + x.responseText); } catch (e) { note('xhr:no'); }"
        "fetch('" +
        file.toUtf8() +
        "').then(r => r.text()).then(t => note('fetch:' + t),"
        " () => note('fetch:no'));"
        "setTimeout(function () { location.href = 'http://127.0.0.1:9/away'; }, 300);"
        "setTimeout(function () { note('done'); }, 800);"
        "</script></head><body><a id=\"away\" href=\"http://127.0.0.1:9/clicked\">away</a>"
        "<iframe src=\"" +
        file.toUtf8() + "\"></iframe><i hidden>" + QByteArray(lister::kBannerMarker) +
        "</i></body></html>");
    Panel panel(server.url());
    // Both catchers are made before the page settles. That way any URL the page hands out from the
    // moment it loads is recorded.
    DesktopCatcher browser("http"), files("file");
    QCOMPARE(panel.settle(), QVariant(true));
    QWebEngineView* view = panel.banner.WebBrowser1();
    QTRY_VERIFY_WITH_TIMEOUT(view->title().contains("done"), 30000);
    QVERIFY2(!view->title().contains("secret-2718"), qPrintable(view->title()));
    // The URL is unchanged, so the timed location change never took effect.
    QCOMPARE(view->url(), server.url());  // the script's navigation was refused
    QCOMPARE(browser.urls, QList<QUrl>());
    // A real click is a way out, to the desktop's browser.
    QVERIFY(ClickAt(view, "#away"));
    QTRY_COMPARE_WITH_TIMEOUT(browser.urls.size(), 1, 30000);
    QCOMPARE(browser.urls[0], QUrl("http://127.0.0.1:9/clicked"));
    QCOMPARE(files.urls, QList<QUrl>());
    QCOMPARE(view->url(), server.url());
  }

  // A row counts as the same site only when the scheme, the host (compared without case) and the
  // effective port all match. An explicit :80 on http matches, while https on :80 differs by
  // scheme.
  void siteIsSchemeHostAndPort_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("same");
    QTest::newRow("path and query") << "http://banner.example/other?q=1#f" << true;
    QTest::newRow("default port spelt") << "http://banner.example:80/" << true;
    QTest::newRow("host in capitals") << "HTTP://BANNER.example/" << true;
    QTest::newRow("other port") << "http://banner.example:8080/" << false;
    QTest::newRow("other scheme") << "https://banner.example/" << false;
    QTest::newRow("other scheme, same port") << "https://banner.example:80/" << false;
    QTest::newRow("web socket") << "ws://banner.example/" << false;
    QTest::newRow("sub-domain") << "http://www.banner.example/" << false;
    QTest::newRow("host's suffix") << "http://xbanner.example/" << false;
  }
  void siteIsSchemeHostAndPort() {
    QFETCH(QString, address);
    QFETCH(bool, same);
    QCOMPARE(SameSite(QUrl(address), QUrl("http://banner.example/banner.html")), same);
  }

  // other listens on a second free port. The script fetches that port, the site's port over https,
  // and the site's port under the name localhost. It then opens a web socket to the site and loads
  // an image from other.
  void pageReachesNoOtherPortOrScheme() {
    PageServer other("<html></html>", FreePort());
    const QByteArray site = "127.0.0.1:" + QByteArray::number(g_sitePort);
    const QByteArray elsewhere = "127.0.0.1:" + QByteArray::number(other.port());
    PageServer server(
        "<html><head><title>t</title><script>"
        "var got = []; function note(w) { got.push(w); document.title = got.join('|'); }"
        "var ways = ['http://" +
        elsewhere + "/fetch', 'https://" + site +
        "/tls', 'http://localhost:" + QByteArray::number(g_sitePort) +
        "/name'];"
        "Promise.allSettled(ways.map(u => fetch(u).then(() => note('got'), () => note('no'))))"
        ".then(() => note('done'));"
        "try { new WebSocket('ws://" +
        site +
        "/ws'); } catch (e) {}"
        "var i = new Image(); i.src = 'http://" +
        elsewhere +
        "/image';"
        "</script></head><body><i hidden>" +
        QByteArray(lister::kBannerMarker) + "</i></body></html>");
    Panel panel(server.url());
    QCOMPARE(panel.settle(), QVariant(true));
    QWebEngineView* view = panel.banner.WebBrowser1();
    QTRY_VERIFY_WITH_TIMEOUT(view->title().contains("done"), 30000);
    // Each of the three fetches notes once before allSettled notes "done". The web socket and the
    // image note nothing, so other.connections and the site's heads are what show they were
    // stopped.
    QCOMPARE(view->title(), QString("no|no|no|done"));
    QCOMPARE(other.connections, 0);
    // The site saw the page and its icon asked for, in plain requests, and nothing else.
    for (const QByteArray& head : server.heads) {
      // Any TLS hello, upgrade or other path sent to the site fails here. The first 80 bytes of
      // the offending head are printed.
      QVERIFY2(head.startsWith("GET /banner.html ") || head.startsWith("GET /favicon.ico "),
               head.left(80).constData());
    }
  }

  // A patience of 300 ms against a page that never finishes must end with the notice.
  void pageThatNeverFinishesGivesWayToTheNotice() {
    StallingServer server;
    Panel panel(server.url(), std::chrono::milliseconds(300));
    QCOMPARE(panel.settle(), QVariant(false));
    QCOMPARE(panel.body(), kNotice);
  }

  // The catcher watches the home page address's own scheme. After the click the panel must still
  // show the notice, so the link opened outside the view.
  void noticeLinkOpensInTheDesktopBrowser() {
    Panel panel(ClosedPort());
    QCOMPARE(panel.settle(), QVariant(false));
    QCOMPARE(panel.body(), kNotice);
    DesktopCatcher browser(QUrl(lister::kHomePageUrl).scheme());
    QVERIFY(ClickAt(panel.banner.WebBrowser1(), "a"));
    QTRY_COMPARE_WITH_TIMEOUT(browser.urls.size(), 1, 30000);
    QCOMPARE(browser.urls[0], QUrl(lister::kHomePageUrl));
    QCOMPARE(panel.body(), kNotice);
  }
};

// QTEST_MAIN builds the application and runs BannerTest's private slots in declaration order. The
// generated moc file is included because BannerTest uses Q_OBJECT.
QTEST_MAIN(BannerTest)
#include "banner_test.moc"
