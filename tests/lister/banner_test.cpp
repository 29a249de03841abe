// The banner panel against pages served on the loopback address by the test itself, and
// against a closed port.
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QtTest>

#include "lister/app/banner.h"
#include "lister/core/banner_notice.h"
#include "lister/core/build_settings.h"
#include "tests/lister/web_engine_support.h"
#include "tests/support/temp_tree.h"

using namespace web_engine_support;

namespace {

/// Answers every request on 127.0.0.1 with one HTML page.
class PageServer : public QObject {
 public:
  // Listening on LocalHost without a port takes a free one, which url() reads back through
  // serverPort().
  explicit PageServer(QByteArray body) : body_(std::move(body)) {
    connect(&server_, &QTcpServer::newConnection, this, &PageServer::answer);
    server_.listen(QHostAddress::LocalHost);
  }
  QUrl url() const {
    return QUrl(QString("http://127.0.0.1:%1/banner.html").arg(server_.serverPort()));
  }

 private:
  // Takes every pending connection; each socket answers only when the data read so far holds the
  // blank line that ends a request head, then closes.
  void answer() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
        if (!socket->readAll().contains("\r\n\r\n")) return;  // whole request head
        // Content-Length is the body's byte count; no-store and Connection: close make each load a
        // fresh request.
        socket->write(
            "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
            "Cache-Control: no-store\r\nConnection: close\r\nContent-Length: " +
            QByteArray::number(body_.size()) + "\r\n\r\n" + body_);
        socket->disconnectFromHost();
      });
      // Each socket deletes itself once it has disconnected, whether the client or
      // disconnectFromHost closed it.
      connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
  }
  QTcpServer server_;
  QByteArray body_;
};

/// An address on 127.0.0.1 where nothing listens.
QUrl ClosedPort() {
  // Listening without a port takes a free one; closing the probe leaves that port with nothing
  // listening on it.
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost);
  const quint16 port = probe.serverPort();
  probe.close();
  return QUrl(QString("http://127.0.0.1:%1/banner.html").arg(port));
}

struct Panel {
  QWidget window;
  Banner banner;
  // The banner's view is the window's only widget, and the window is shown at a fixed size so the
  // page is laid out.
  explicit Panel(const QUrl& address) : banner(&window, address) {
    (new QVBoxLayout(&window))->addWidget(banner.WebBrowser1());
    window.resize(431, 79);
    window.show();
  }
  /// Starts the banner and returns how the first completed document was judged.
  QVariant settle() {
    // The spy exists before StartBanner so an early signal is not lost; with no signal within 30 s
    // the empty QVariant fails the caller's comparison.
    QSignalSpy settled(&banner, &Banner::bannerSettled);
    banner.StartBanner();
    if (!settled.wait(30000)) return {};
    // First argument of the first emission: true where the served page stays, false where the
    // notice replaced it, as the tests compare.
    return settled.first().first();
  }
  QString body() { return Run(banner.WebBrowser1(), "document.body.innerHTML").toString(); }
};

// The notice's markup; the tests compare body.innerHTML with it exactly.
const QString kNotice = QString::fromStdString(lister::BannerNoticeHtml());

}  // namespace

class BannerTest : public QObject {
  Q_OBJECT

 private slots:
  // The served page carries the marker in a hidden element, and this test expects it to stay.
  void makersPageStays() {
    PageServer server("<html><body><p>Banner of the maker</p><i hidden>" +
                      QByteArray(lister::kBannerMarker) + "</i></body></html>");
    Panel panel(server.url());
    QCOMPARE(panel.settle(), QVariant(true));
    QVERIFY(panel.body().startsWith("<p>Banner of the maker</p>"));
  }

  void foreignPageGivesWayToTheNotice() {
    PageServer server("<html><body><p>Somebody else's page</p></body></html>");
    Panel panel(server.url());
    QCOMPARE(panel.settle(), QVariant(false));
    QCOMPARE(panel.body(), kNotice);
    // The notice holds a hidden input with the marker and a link to the home page, and its visible
    // text is a name with the home page address and then the products line.
    QCOMPARE(Run(panel.banner.WebBrowser1(),
                 "[document.querySelector('input[type=hidden]').value,"
                 " document.querySelector('a').getAttribute('href'),"
                 " document.body.innerText].join('|')")
                 .toString(),
             QString("%1|%2|Quorva %2\n%3")
                 .arg(lister::kBannerMarker, lister::kHomePageUrl, lister::kBannerProducts));
  }

  // A closed port ends in the same notice, judged false, as a foreign page does.
  void unreachableAddressShowsTheNotice() {
    Panel panel(ClosedPort());
    QCOMPARE(panel.settle(), QVariant(false));
    QCOMPARE(panel.body(), kNotice);
  }

  // Expected: a blue underlined link on a white body with black text.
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

  // The served page tries to read a local file by XMLHttpRequest, fetch and an iframe, and to
  // leave by script after 300 ms; each outcome is added to the title, and "done" at 800 ms marks
  // that all had their turn.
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
    // Each catcher records the URLs handed to the desktop for its scheme, one for http and one for
    // file.
    DesktopCatcher browser("http"), files("file");
    QCOMPARE(panel.settle(), QVariant(true));
    QWebEngineView* view = panel.banner.WebBrowser1();
    QTRY_VERIFY_WITH_TIMEOUT(view->title().contains("done"), 30000);
    // The secret's text must not reach the title by any of the reads.
    QVERIFY2(!view->title().contains("secret-2718"), qPrintable(view->title()));
    QCOMPARE(view->url(), server.url());  // the script's navigation was refused
    // The refused navigation was not passed to the desktop either.
    QCOMPARE(browser.urls, QList<QUrl>());
    // A real click is a way out, to the desktop's browser.
    QVERIFY(ClickAt(view, "#away"));
    QTRY_COMPARE_WITH_TIMEOUT(browser.urls.size(), 1, 30000);
    // Only the clicked link's target goes out, once; nothing with the file scheme leaves and the
    // view stays on the served page.
    QCOMPARE(browser.urls[0], QUrl("http://127.0.0.1:9/clicked"));
    QCOMPARE(files.urls, QList<QUrl>());
    QCOMPARE(view->url(), server.url());
  }

  void noticeLinkOpensInTheDesktopBrowser() {
    Panel panel(ClosedPort());
    QCOMPARE(panel.settle(), QVariant(false));
    QCOMPARE(panel.body(), kNotice);
    // Catches only the home page's scheme, so the click must hand that address to the desktop.
    DesktopCatcher browser(QUrl(lister::kHomePageUrl).scheme());
    QVERIFY(ClickAt(panel.banner.WebBrowser1(), "a"));
    QTRY_COMPARE_WITH_TIMEOUT(browser.urls.size(), 1, 30000);
    QCOMPARE(browser.urls[0], QUrl(lister::kHomePageUrl));
    // The notice is still in the view after the click.
    QCOMPARE(panel.body(), kNotice);
  }
};

QTEST_MAIN(BannerTest)
#include "banner_test.moc"
