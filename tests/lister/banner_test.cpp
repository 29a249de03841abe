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

using namespace web_engine_support;

namespace {

/// Answers every request on 127.0.0.1 with one HTML page.
class PageServer : public QObject {
 public:
  explicit PageServer(QByteArray body) : body_(std::move(body)) {
    connect(&server_, &QTcpServer::newConnection, this, &PageServer::answer);
    server_.listen(QHostAddress::LocalHost);
  }
  QUrl url() const {
    return QUrl(QString("http://127.0.0.1:%1/banner.html").arg(server_.serverPort()));
  }

 private:
  void answer() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
        if (!socket->readAll().contains("\r\n\r\n")) return;  // whole request head
        socket->write(
            "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
            "Cache-Control: no-store\r\nConnection: close\r\nContent-Length: " +
            QByteArray::number(body_.size()) + "\r\n\r\n" + body_);
        socket->disconnectFromHost();
      });
      connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
  }
  QTcpServer server_;
  QByteArray body_;
};

/// An address on 127.0.0.1 where nothing listens.
QUrl ClosedPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost);
  const quint16 port = probe.serverPort();
  probe.close();
  return QUrl(QString("http://127.0.0.1:%1/banner.html").arg(port));
}

struct Panel {
  QWidget window;
  Banner banner;
  explicit Panel(const QUrl& address) : banner(&window, address) {
    (new QVBoxLayout(&window))->addWidget(banner.WebBrowser1());
    window.resize(431, 79);
    window.show();
  }
  /// Starts the banner and returns how the first completed document was judged.
  QVariant settle() {
    QSignalSpy settled(&banner, &Banner::bannerSettled);
    banner.StartBanner();
    if (!settled.wait(30000)) return {};
    return settled.first().first();
  }
  QString body() { return Run(banner.WebBrowser1(), "document.body.innerHTML").toString(); }
};

const QString kNotice = QString::fromStdString(lister::BannerNoticeHtml());

}  // namespace

class BannerTest : public QObject {
  Q_OBJECT

 private slots:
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
    QCOMPARE(Run(panel.banner.WebBrowser1(),
                 "[document.querySelector('input[type=hidden]').value,"
                 " document.querySelector('a').getAttribute('href'),"
                 " document.body.innerText].join('|')")
                 .toString(),
             QString("%1|%2|Quorva %2\n%3")
                 .arg(lister::kBannerMarker, lister::kHomePageUrl, lister::kBannerProducts));
  }

  void unreachableAddressShowsTheNotice() {
    Panel panel(ClosedPort());
    QCOMPARE(panel.settle(), QVariant(false));
    QCOMPARE(panel.body(), kNotice);
  }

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

QTEST_MAIN(BannerTest)
#include "banner_test.moc"
