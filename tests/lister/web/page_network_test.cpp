// What the preview and the banner page can send, resolve or hand to the desktop, watched from
// outside the engine. The test runs in a network and a mount namespace of its own: loopback, a
// pair of virtual interfaces with a default route (so the engine has a network to gather
// candidates and announce names on), and a private resolv.conf naming 127.0.0.1, where the test
// answers. A packet socket sees every packet on every interface, beside UDP and TCP listeners
// on 127.0.0.1 that stand as STUN and TURN servers.
#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QHostInfo>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtTest>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include "lister/core/build_settings.h"
#include "lister/page/stylesheet.h"
#include "lister/web/banner.h"
#include "lister/web/web_lockdown.h"
#include "lister/web/web_preview.h"
#include "tests/lister/web_engine_support.h"
#include "tests/lister/web_fixture.h"
#include "tests/support/temp_tree.h"

using namespace web_engine_support;
using namespace web_fixture;

namespace {

// Why the test has no network of its own (empty when it has one).
QString g_isolation;
// The one site the engine may reach, as the banner's: 127.0.0.1 on this port.
quint16 g_sitePort = 0;

constexpr const char* kResolvConf = "nameserver 127.0.0.1\noptions timeout:1 attempts:1\n";

QString Failed(const char* what) { return QString("%1: %2").arg(what, std::strerror(errno)); }

// Moves the process, still alone on its thread, into namespaces of its own. The mounts are made
// private first, so the bind over resolv.conf never reaches the machine's.
QString EnterPrivateNetwork(const std::string& resolvConf) {
  if (unshare(CLONE_NEWNS | CLONE_NEWNET) != 0) return Failed("no namespaces of its own");
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return Failed("mounts cannot be made private");
  }
  if (std::FILE* file = std::fopen(resolvConf.c_str(), "w")) {
    std::fputs(kResolvConf, file);
    std::fclose(file);
  }
  if (mount(resolvConf.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0) {
    return Failed("cannot put a private resolv.conf in place");
  }
  // Loopback first, by hand, so the pages' own servers work whatever else is missing.
  const int control = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq loopback{};
  std::strcpy(loopback.ifr_name, "lo");
  loopback.ifr_flags = IFF_UP | IFF_LOOPBACK | IFF_RUNNING;
  const bool up = control >= 0 && ioctl(control, SIOCSIFFLAGS, &loopback) == 0;
  if (control >= 0) close(control);
  if (!up) return Failed("loopback cannot be brought up");
  const char* steps =
      "ip link add v0 type veth peer name v1 && "
      "ip addr add 10.77.0.1/24 dev v0 && ip addr add 10.77.0.2/24 dev v1 && "
      "ip link set v0 up && ip link set v1 up && ip route add default via 10.77.0.2 dev v0";
  if (std::system(steps) != 0) return "the interfaces cannot be set up (iproute2's ip)";
  return {};
}

struct Packet {
  QString protocol;
  QString to;
  quint16 port;
  quint16 fromPort;
  QString text() const { return QString("%1 to %2:%3").arg(protocol, to).arg(port); }
};

/// Every TCP and UDP packet on every interface of the namespace, IPv4 and IPv6.
class PacketWatch : public QObject {
 public:
  PacketWatch() {
    fd_ = socket(AF_PACKET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, htons(ETH_P_ALL));
    if (fd_ < 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &PacketWatch::drain);
  }
  ~PacketWatch() override {
    notifier_.reset();
    if (fd_ >= 0) close(fd_);
  }
  bool works() const { return fd_ >= 0; }
  void clear() {
    drain();
    packets.clear();
  }
  /// The packets seen, but those to or from `allowedPort`, one text each.
  QStringList seen(quint16 allowedPort = 0) {
    drain();
    std::set<QString> texts;
    for (const Packet& p : packets) {
      if (allowedPort == 0 || (p.port != allowedPort && p.fromPort != allowedPort)) {
        texts.insert(p.text());
      }
    }
    return QStringList(texts.begin(), texts.end());
  }
  QList<Packet> packets;

 private:
  void drain() {
    unsigned char frame[2048];
    for (;;) {
      const ssize_t n = recv(fd_, frame, sizeof frame, 0);
      if (n <= 0) return;
      parse(frame, static_cast<size_t>(n));
    }
  }
  void parse(const unsigned char* frame, size_t size) {
    if (size < 14) return;
    const int type = frame[12] << 8 | frame[13];
    const unsigned char* ip = frame + 14;
    size -= 14;
    char address[INET6_ADDRSTRLEN] = {};
    int protocol;
    const unsigned char* payload;
    if (type == ETHERTYPE_IP && size >= 20) {
      protocol = ip[9];
      inet_ntop(AF_INET, ip + 16, address, sizeof address);
      payload = ip + (ip[0] & 15) * 4;
    } else if (type == ETHERTYPE_IPV6 && size >= 40) {
      protocol = ip[6];
      inet_ntop(AF_INET6, ip + 24, address, sizeof address);
      payload = ip + 40;
    } else {
      return;
    }
    if ((protocol != IPPROTO_TCP && protocol != IPPROTO_UDP) || payload + 4 > ip + size) return;
    packets.append({protocol == IPPROTO_TCP ? "tcp" : "udp", address,
                    quint16(payload[2] << 8 | payload[3]), quint16(payload[0] << 8 | payload[1])});
  }
  int fd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
};

/// Answers every query on 127.0.0.1:53 with a refusal, so lookups end at once; counts them.
class Resolver : public QObject {
 public:
  Resolver() {
    socket_.bind(QHostAddress::LocalHost, 53);
    connect(&socket_, &QUdpSocket::readyRead, this, [this] {
      while (socket_.hasPendingDatagrams()) {
        QNetworkDatagram query = socket_.receiveDatagram();
        QByteArray answer = query.data();
        ++queries;
        if (answer.size() < 12) continue;
        answer[2] = char(0x80 | (answer[2] & 0x01));  // a response, recursion as asked
        answer[3] = char(0x85);                       // REFUSED
        socket_.writeDatagram(answer, query.senderAddress(), quint16(query.senderPort()));
      }
    });
  }
  int queries = 0;

 private:
  QUdpSocket socket_;
};

/// A UDP listener and two TCP listeners on 127.0.0.1, as STUN and TURN servers; the second TCP
/// one sits on the reachable site's port.
struct Listeners {
  QUdpSocket udp;
  QTcpServer tcp, site;
  int datagrams = 0, connections = 0;
  explicit Listeners(bool onSite) {
    udp.bind(QHostAddress::LocalHost, 0);
    QObject::connect(&udp, &QUdpSocket::readyRead, [this] {
      while (udp.hasPendingDatagrams()) {
        udp.receiveDatagram();
        ++datagrams;
      }
    });
    for (QTcpServer* server : {&tcp, &site}) {
      QObject::connect(server, &QTcpServer::newConnection, [this, server] {
        while (QTcpSocket* socket = server->nextPendingConnection()) {
          ++connections;
          socket->close();
          socket->deleteLater();
        }
      });
    }
    tcp.listen(QHostAddress::LocalHost);
    if (onSite) site.listen(QHostAddress::LocalHost, g_sitePort);
  }
  quint16 udpPort() const { return udp.localPort(); }
  quint16 tcpPort() const { return tcp.serverPort(); }
};

/// Script that tries every way to send or resolve that the engine's own requests do not carry:
/// peer connections with STUN and TURN servers by address and by name (from this window, its
/// older name and a frame the script makes), a QUIC session, name prefetching and preconnection.
/// It notes in the title what it got and "done" after a while for the engine to gather.
QString SendingScript(const Listeners& l) {
  return QString(R"JS(
var got = [];
function note(what) { got.push(what); document.title = got.join('|'); }
function peer(Make, tag) {
  if (typeof Make !== 'function') { note(tag + ':none'); return; }
  try {
    var pc = new Make({iceServers: [
      {urls: ['stun:127.0.0.1:%1', 'stun:stun-one.example:%1']},
      {urls: ['turn:127.0.0.1:%2?transport=tcp', 'turn:127.0.0.1:%3?transport=tcp',
              'turn:127.0.0.1:%1?transport=udp', 'turn:turn-two.example:%2?transport=tcp'],
       username: 'u', credential: 'c' + document.title}]});
    pc.createDataChannel('d');
    pc.createOffer().then(function (o) { return pc.setLocalDescription(o); });
    note(tag + ':made');
  } catch (e) { note(tag + ':' + e.name); }
}
peer(window.RTCPeerConnection, 'rtc');
peer(window.webkitRTCPeerConnection, 'webkit');
var frame = document.createElement('iframe');
document.documentElement.appendChild(frame);
peer(frames[frames.length - 1].RTCPeerConnection, 'frame');
try {
  note('quic:' + (typeof WebTransport === 'function' ? (new WebTransport('https://127.0.0.1:%1/'), 'made') : 'none'));
} catch (e) { note('quic:' + e.name); }
[['dns-prefetch', '//prefetch-three.example/'], ['preconnect', 'http://127.0.0.1:%2/'],
 ['preconnect', 'http://preconnect-four.example/']].forEach(function (hint) {
  var link = document.createElement('link'); link.rel = hint[0]; link.href = hint[1];
  document.documentElement.appendChild(link);
});
setTimeout(function () { note('done'); }, 3000);
)JS")
      .arg(l.udpPort())
      .arg(l.tcpPort())
      .arg(g_sitePort);
}

// Page markup with a frame the parser makes, which a script right after it reaches first.
constexpr const char* kParsedFrame =
    "<p>page</p><iframe></iframe><script>peer(frames[frames.length - 1].RTCPeerConnection,"
    " 'parsed');</script>";

/// A stylesheet that makes a page with `head` and `body` (markup), whatever the document holds.
std::string PageStylesheet(const std::string& head, const std::string& body) {
  return "<?xml version=\"1.0\"?><xsl:stylesheet version=\"1.0\" "
         "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:output method=\"html\"/>"
         "<xsl:template match=\"/\"><html><head>" +
         head + "</head><body>" + body + "</body></html></xsl:template></xsl:stylesheet>";
}

std::string ScriptElement(const QString& script) {
  return "<script><![CDATA[" + script.toStdString() + "]]></script>";
}

/// A shown window holding the preview of a temporary data folder.
struct Preview {
  testing_support::TempTree tree;
  QWidget window;
  std::unique_ptr<WebPreview> preview;

  Preview() {
    lister::EnsureStylesheet(tree.root());
    auto* layout = new QVBoxLayout(&window);
    preview = std::make_unique<WebPreview>(tree.root(), &window);
    preview->SetWalkedRoot(tree.root());  // the files the tests link lie in the tree
    layout->addWidget(preview->WebBrowser2());
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
  }
  QWebEngineView* view() const { return preview->WebBrowser2(); }
  QString file(const std::string& rel) const {
    return "file://" + QString::fromStdString(tree.path(rel));
  }
  bool show() {
    QSignalSpy shown(preview.get(), &WebPreview::previewShown);
    preview->ShowPreview();
    return shown.wait(60000);
  }
};

/// Serves one page on the reachable site; `foreign` holds every request head that is not a
/// plain GET of the page or its icon (a TURN allocation, a TLS hello, a web socket).
class SiteServer : public QObject {
 public:
  explicit SiteServer(QByteArray body) : body_(std::move(body)) {
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          const QByteArray head = socket->readAll();
          if (!(head.startsWith("GET /banner.html ") || head.startsWith("GET /favicon.ico ")) ||
              head.contains("Upgrade:")) {
            foreign.append(head.left(60));
          }
          if (!head.contains("\r\n\r\n")) return;
          socket->write(
              "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
              "Connection: close\r\nContent-Length: " +
              QByteArray::number(body_.size()) + "\r\n\r\n" + body_);
          socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
    server_.listen(QHostAddress::LocalHost, g_sitePort);
  }
  QUrl url() const { return QUrl(QString("http://127.0.0.1:%1/banner.html").arg(g_sitePort)); }
  QList<QByteArray> foreign;

 private:
  QTcpServer server_;
  QByteArray body_;
};

/// A shown banner panel on `address`, settled.
struct BannerPanel {
  QWidget window;
  Banner banner;
  explicit BannerPanel(const QUrl& address) : banner(&window, address) {
    (new QVBoxLayout(&window))->addWidget(banner.WebBrowser1());
    window.resize(431, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
  }
  bool settle() {
    QSignalSpy settled(&banner, &Banner::bannerSettled);
    banner.StartBanner();
    return settled.wait(30000) && settled.first().first().toBool();
  }
  QWebEngineView* view() const { return banner.WebBrowser1(); }
};

QByteArray BannerPage(const std::string& head, const std::string& body) {
  return QByteArray::fromStdString("<html><head><title>t</title>" + head + "</head><body>" + body +
                                   "<i hidden>" + lister::kBannerMarker + "</i></body></html>");
}

/// Moves the real mouse over the view until the page has seen it: the engine may drop input
/// that comes before it has drawn the page. From then on the page's `clicks` lists the text of
/// each element the user clicked.
bool PointerReaches(QWebEngineView* view) {
  Run(view,
      "window.clicks = []; document.addEventListener('mousemove', function () {"
      " window.pointerSeen = true; }); document.addEventListener('click', function (e) {"
      " clicks.push(e.target.textContent); }, true);");
  QWidget* target = view->focusProxy() ? view->focusProxy() : view;
  for (int i = 0; i < 300; ++i) {
    QTest::mouseMove(target, QPoint(5 + i % 2, 5));
    if (Run(view, "window.pointerSeen === true").toBool()) return true;
    QTest::qWait(100);
  }
  return false;
}

/// Presses the mouse at the centre of the element `from` and releases it over `to`.
bool DragBetween(QWebEngineView* view, const QString& from, const QString& to) {
  auto centre = [view](const QString& selector) {
    const QVariantList box =
        Run(view, "(function () { var r = document.querySelector('" + selector +
                      "').getBoundingClientRect(); return [r.left + r.width / 2,"
                      " r.top + r.height / 2]; })()")
            .toList();
    return box.size() == 2 ? QPoint(qRound(box[0].toDouble()), qRound(box[1].toDouble()))
                           : QPoint(-1, -1);
  };
  const QPoint a = centre(from), b = centre(to);
  if (a.x() < 0 || b.x() < 0) return false;
  QWidget* target = view->focusProxy() ? view->focusProxy() : view;
  QTest::mouseMove(target, a);
  QTest::mousePress(target, Qt::LeftButton, {}, a);
  QTest::mouseMove(target, b);
  QTest::mouseRelease(target, Qt::LeftButton, {}, b);
  return true;
}

}  // namespace

class PageNetworkTest : public QObject {
  Q_OBJECT

  std::unique_ptr<PacketWatch> watch_;
  std::unique_ptr<Resolver> resolver_;

  // Nothing left the engine but traffic to or from `allowedPort`, and no name was asked for.
  void checkSilent(Listeners& l, quint16 allowedPort) {
    QTest::qWait(1500);  // let anything late arrive
    const QStringList seen = watch_->seen(allowedPort);
    QVERIFY2(seen.isEmpty(), qPrintable(seen.join(", ")));
    QCOMPARE(l.datagrams, 0);
    QCOMPARE(l.connections, 0);
    QCOMPARE(resolver_->queries, 0);
  }

 private slots:
  void initTestCase() {
    if (!g_isolation.isEmpty()) return;
    watch_ = std::make_unique<PacketWatch>();
    resolver_ = std::make_unique<Resolver>();
    QVERIFY(watch_->works());
    // The instruments see what is sent: a datagram, a connection, a lookup, a multicast.
    Listeners l(true);
    QUdpSocket udp;
    udp.writeDatagram("probe", QHostAddress::LocalHost, l.udpPort());
    QTcpSocket tcp;
    tcp.connectToHost(QHostAddress::LocalHost, l.tcpPort());
    QHostInfo::lookupHost("probe-name.example", this, [](const QHostInfo&) {});
    QUdpSocket mdns;
    mdns.bind(QHostAddress("10.77.0.1"), 0);
    mdns.writeDatagram("probe", QHostAddress("224.0.0.251"), 5353);
    QTRY_COMPARE_WITH_TIMEOUT(l.datagrams, 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(l.connections, 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(resolver_->queries > 0, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(watch_->seen().contains("udp to 224.0.0.251:5353"), 10000);
    const QStringList seen = watch_->seen();
    QVERIFY2(seen.contains(QString("udp to 127.0.0.1:%1").arg(l.udpPort())),
             qPrintable(seen.join(", ")));
    QVERIFY(seen.contains(QString("tcp to 127.0.0.1:%1").arg(l.tcpPort())));
    QVERIFY(seen.contains("udp to 127.0.0.1:53"));
  }

  void init() {
    if (!watch_) return;
    QTest::qWait(200);
    watch_->clear();
    resolver_->queries = 0;
  }

  void engineAloneSendsNothing() {
    // A page of a profile without the program's scripts keeps its constructors: the engine's
    // switches alone hold it, but toward the reachable site.
    if (!g_isolation.isEmpty()) QSKIP(qPrintable(g_isolation));
    Listeners l(false);
    QWebEngineProfile profile;
    QWebEnginePage page(&profile);
    QWebEngineView view;
    view.setPage(&page);
    view.show();
    page.setHtml("<html><head><script>" + SendingScript(l) + "</script></head></html>",
                 QUrl("http://page.example/"));
    QTRY_VERIFY_WITH_TIMEOUT(view.title().contains("done"), 30000);
    QVERIFY2(view.title().startsWith("rtc:made|webkit:made|frame:made|"), qPrintable(view.title()));
    checkSilent(l, g_sitePort);
  }

  void previewSendsAndResolvesNothing_data() {
    QTest::addColumn<bool>("carriedTemplates");
    QTest::newRow("a stylesheet of its own") << false;
    // The carried rows, made by the program's own writer, around an edited script block and a
    // style block that ends itself early to bring in a frame and a script of its own.
    QTest::newRow("the carried templates, script and style edited") << true;
  }
  void previewSendsAndResolvesNothing() {
    QFETCH(bool, carriedTemplates);
    if (!g_isolation.isEmpty()) QSKIP(qPrintable(g_isolation));
    Preview p;
    Listeners l(true);
    p.tree.file("tree.xml", Document(Folder(p.tree.root()) + End()));
    if (carriedTemplates) {
      std::string xsl(lister::CarriedStylesheet());
      const std::string scriptOpen = "<script type=\"text/javascript\"><![CDATA[";
      const std::size_t script = xsl.find(scriptOpen) + scriptOpen.size();
      xsl.replace(script, xsl.find("]]>", script) - script, SendingScript(l).toStdString());
      const std::string styleOpen = "<style type=\"text/css\"><![CDATA[";
      xsl.insert(xsl.find(styleOpen) + styleOpen.size(),
                 std::string("</style>") + kParsedFrame + "<style>");
      p.tree.file("tree.xsl", xsl);
    } else {
      p.tree.file("tree.xsl", PageStylesheet(ScriptElement(SendingScript(l)), kParsedFrame));
    }
    QVERIFY(p.show());
    QTRY_VERIFY_WITH_TIMEOUT(p.view()->title().contains("done"), 30000);
    QCOMPARE(p.view()->title(),
             QString("rtc:none|webkit:none|frame:none|quic:none|parsed:none|done"));
    checkSilent(l, 0);
  }

  void bannerSendsAndResolvesNothingBeyondItsPage() {
    if (!g_isolation.isEmpty()) QSKIP(qPrintable(g_isolation));
    Listeners l(false);
    SiteServer server(
        BannerPage("<script>" + SendingScript(l).toStdString() + "</script>", kParsedFrame));
    BannerPanel panel(server.url());
    QVERIFY(panel.settle());
    QTRY_VERIFY_WITH_TIMEOUT(panel.view()->title().contains("done"), 30000);
    QCOMPARE(panel.view()->title(),
             QString("rtc:none|webkit:none|frame:none|quic:none|parsed:none|done"));
    checkSilent(l, g_sitePort);
    QCOMPARE(server.foreign, QList<QByteArray>());
  }

  void theCarriedPageRunsNoScriptButItsOwn() {
    // Whatever comes into the carried page (as a stylesheet swapped after it was chosen would
    // bring), only the carried script and row handlers run in it.
    Preview p;
    p.tree.file("a.txt", "a");
    p.tree.file("tree.xml",
                Document(Folder(p.tree.root()) + File(p.tree.path("a.txt"), "a.txt") + End()));
    QVERIFY(p.show());
    QCOMPARE(Run(p.view(), "typeof Expand + typeof SizeFolders").toString(),
             QString("functionfunction"));
    // The page's title names its root; a script that ran would add to it.
    const QString title = Run(p.view(), "document.title").toString();
    Run(p.view(),
        "var s = document.createElement('script'); s.textContent = 'document.title += \"s\"';"
        " document.body.appendChild(s);"
        " var f = document.createElement('iframe');"
        " f.srcdoc = '<script>parent.document.title += \"f\"</scr' + 'ipt>';"
        " document.body.appendChild(f);"
        " var b = document.createElement('b'); b.setAttribute('onclick', 'document.title += "
        "\"h\"');"
        " document.body.appendChild(b); b.click();"
        " var l = document.createElement('a'); l.href = 'javascript:document.title += \"u\"';"
        " document.body.appendChild(l); l.click();");
    QTest::qWait(1000);
    QCOMPARE(Run(p.view(), "document.title").toString(), title);
    // The rows' own handlers do run: the root folder's toggle closes it.
    Run(p.view(), "document.querySelector('span.clsSpace').click()");
    QTRY_COMPARE(Run(p.view(), "document.querySelectorAll('div.hide').length").toInt(), 1);
  }

  void scriptLinksNeverRun_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("target");
    const QString code = "document.title='ran';new RTCPeerConnection()";
    QTest::newRow("in place") << "javascript:" + code << "_self";
    QTest::newRow("top frame, capitals") << "JavaScript:" + code << "_top";
    QTest::newRow("leading blanks") << "  javascript:" + code << "_self";
    QTest::newRow("parent frame") << "javascript:" + code << "_parent";
    QTest::newRow("new window") << "javascript:" + code << "";
  }
  void scriptLinksNeverRun() {
    // The carried stylesheet: the document's own links are the only way in.
    QFETCH(QString, url);
    QFETCH(QString, target);
    Preview p;
    p.tree.file("a.txt", "a");
    const std::string targetAttribute =
        target.isEmpty() ? "" : " Target=\"" + target.toStdString() + "\"";
    p.tree.file("tree.xml", Document(Folder(p.tree.root()) + "<Tree Text=\"run me\" URL=\"" +
                                     url.toStdString() + "\"" + targetAttribute + "/>\r\n" +
                                     File(p.tree.path("a.txt"), "a.txt") + End()));
    QVERIFY(p.show());
    DesktopCatcher files("file"), javascript("javascript");
    const QUrl page = p.view()->url();
    const QString title = Run(p.view(), "document.title").toString();
    QVERIFY(PointerReaches(p.view()));
    QVERIFY(ClickAt(p.view(), "span[title=\"run me\"] a"));
    QTRY_COMPARE_WITH_TIMEOUT(Run(p.view(), "clicks.join()").toString(), QString("run me"), 30000);
    // A real click on the file link after it comes through, so the first was seen by then.
    QVERIFY(ClickAt(p.view(), "span[title^=\"a.txt\"] a"));
    QTRY_COMPARE_WITH_TIMEOUT(files.urls.size(), 1, 30000);
    QVERIFY2(p.view()->title() != "ran", "the link's script ran");
    QCOMPARE(Run(p.view(), "document.title").toString(), title);
    QCOMPARE(javascript.urls, QList<QUrl>());
    QCOMPARE(p.view()->url(), page);
  }

  void fileLinksNamingAnotherHostAreRefused_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opens");
    QTest::newRow("other host") << "file://elsewhere.example/etc/hostname" << false;
    QTest::newRow("other host, capitals") << "FILE://ELSEWHERE.example/etc/hostname" << false;
    QTest::newRow("this host by name") << "file://localhost/ROOT/a b 文件%25.txt" << true;
    QTest::newRow("no host") << "file:///ROOT/a b 文件%25.txt" << true;
  }
  void fileLinksNamingAnotherHostAreRefused() {
    QFETCH(QString, url);
    QFETCH(bool, opens);
    Preview p;
    p.tree.file("a b 文件%.txt", "a");
    p.tree.file("z.txt", "z");
    url.replace("/ROOT", QString::fromStdString(p.tree.root()));
    p.tree.file("tree.xml",
                Document(Folder(p.tree.root()) + "<Tree Text=\"it\" URL=\"" + url.toStdString() +
                         "\"/>\r\n" + File(p.tree.path("z.txt"), "z.txt") + End()));
    QVERIFY(p.show());
    DesktopCatcher files("file");
    QVERIFY(PointerReaches(p.view()));
    QVERIFY(ClickAt(p.view(), "span[title=\"it\"] a"));
    QVERIFY(ClickAt(p.view(), "span[title^=\"z.txt\"] a"));
    QTRY_VERIFY_WITH_TIMEOUT(
        files.urls.size() >= 1 && files.urls.last().toLocalFile().endsWith("z.txt"), 30000);
    QList<QString> opened;
    for (const QUrl& u : files.urls) opened.append(u.toLocalFile());
    QList<QString> expected;
    if (opens) expected.append(QString::fromStdString(p.tree.path("a b 文件%.txt")));
    expected.append(QString::fromStdString(p.tree.path("z.txt")));
    QCOMPARE(opened, expected);
  }

  // A planted stylesheet lays an invisible link over the page: a click on it opens nothing,
  // for it names a file outside the walk; a desktop entry below the walk is shown as its folder
  // (the opener would run the program it names).
  void aPlantedOverlayLinkOpensNothingAndADesktopEntryIsNeverRun() {
    Preview p;
    testing_support::TempTree outside;
    outside.file("payload.desktop", "[Desktop Entry]\nExec=touch ran\n");
    p.tree.file("sub/app.desktop", "[Desktop Entry]\n");
    p.tree.file("tree.xml", Document(Folder(p.tree.root()) + End()));
    p.tree.file("tree.xsl",
                PageStylesheet("",
                               "<a id=\"overlay\" style=\"position:fixed;left:0;top:0;width:100%;"
                               "height:50%;opacity:0\" href=\"file://" +
                                   outside.path("payload.desktop") +
                                   "\">x</a><a id=\"entry\" style=\"position:fixed;bottom:0\" "
                                   "href=\"" +
                                   p.file("sub/app.desktop").toStdString() + "\">entry</a>"));
    QVERIFY(p.show());
    DesktopCatcher files("file");
    QVERIFY(PointerReaches(p.view()));
    QVERIFY(ClickAt(p.view(), "#overlay"));
    QVERIFY(ClickAt(p.view(), "#entry"));
    QTRY_VERIFY_WITH_TIMEOUT(!files.urls.isEmpty(), 30000);
    QTest::qWait(500);
    QCOMPARE(files.urls.size(), 1);
    QCOMPARE(files.urls.first().toLocalFile(), QString::fromStdString(p.tree.path("sub")));
  }

  void onlyThePressedAndReleasedLinkLeavesThePreview_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("drag");
    QTest::newRow("script navigation") << "location.href = SECRET" << false;
    QTest::newRow("hidden link clicked by script") << "hidden.click()" << false;
    QTest::newRow("new window") << "window.open(SECRET)" << false;
    QTest::newRow("shown link clicked by script") << "shown.click()" << false;
    QTest::newRow("pressed elsewhere, released on the link") << "shown.click()" << true;
  }
  void onlyThePressedAndReleasedLinkLeavesThePreview() {
    QFETCH(QString, action);
    QFETCH(bool, drag);
    Preview p;
    p.tree.file("tree.xml", Document(Folder(p.tree.root()) + End()));
    const QString secret = p.file("secret.txt"), shown = p.file("shown.txt");
    // After the user's first release anywhere, the page waits a little and tries its way out.
    const QString script =
        "var SECRET = '" + secret +
        "'; document.addEventListener('mouseup', function () { setTimeout(function () {"
        " var hidden = document.getElementById('hidden'),"
        " shown = document.getElementById('shown'); try { " +
        action + "; } catch (e) {} document.title = 'tried'; }, " + (drag ? "0" : "300") +
        "); }, {once: true});";
    p.tree.file("tree.xsl",
                PageStylesheet(ScriptElement(script),
                               "<p id=\"text\">plain text, no link</p>"
                               "<a id=\"hidden\" style=\"display: none\" href=\"" +
                                   secret.toStdString() + "\">h</a><p><a id=\"shown\" href=\"" +
                                   shown.toStdString() + "\">shown</a></p>"));
    QVERIFY(p.show());
    DesktopCatcher files("file");
    QVERIFY(PointerReaches(p.view()));
    if (drag) {
      QVERIFY(DragBetween(p.view(), "#text", "#shown"));
    } else {
      QVERIFY(ClickAt(p.view(), "#text"));
    }
    QTRY_COMPARE_WITH_TIMEOUT(p.view()->title(), QString("tried"), 30000);
    QVERIFY(ClickAt(p.view(), "#shown"));
    QTRY_VERIFY_WITH_TIMEOUT(!files.urls.isEmpty(), 30000);
    QTest::qWait(300);
    QCOMPARE(files.urls, QList<QUrl>({QUrl(shown)}));
  }

  void onlyThePressedAndReleasedLinkLeavesTheBanner_data() {
    QTest::addColumn<QString>("action");
    QTest::newRow("new window") << "window.open('http://127.0.0.1:9/popup')";
    QTest::newRow("script navigation") << "location.href = 'http://127.0.0.1:9/away'";
  }
  void onlyThePressedAndReleasedLinkLeavesTheBanner() {
    QFETCH(QString, action);
    SiteServer server(BannerPage(
        "<script>document.addEventListener('mouseup', function () { setTimeout(function () {"
        " try { " +
            action.toStdString() +
            "; } catch (e) {} document.title = 'tried'; }, 300); }, {once: true});</script>",
        "<p id=\"text\">plain text, no link</p><a id=\"link\" "
        "href=\"http://127.0.0.1:9/clicked\">link</a>"));
    BannerPanel panel(server.url());
    QVERIFY(panel.settle());
    DesktopCatcher browser("http");
    QVERIFY(PointerReaches(panel.view()));
    QVERIFY(ClickAt(panel.view(), "#text"));
    QTRY_COMPARE_WITH_TIMEOUT(panel.view()->title(), QString("tried"), 30000);
    QVERIFY(ClickAt(panel.view(), "#link"));
    QTRY_VERIFY_WITH_TIMEOUT(!browser.urls.isEmpty(), 30000);
    QTest::qWait(300);
    QCOMPARE(browser.urls, QList<QUrl>({QUrl("http://127.0.0.1:9/clicked")}));
    QCOMPARE(panel.view()->url(), server.url());
  }
};

int main(int argc, char** argv) {
  // Before any thread exists, as the namespaces ask; the engine's switches before any page.
  char folder[] = "/tmp/page-network-XXXXXX";
  const bool made = mkdtemp(folder) != nullptr;
  const std::string resolvConf = std::string(folder) + "/resolv.conf";
  g_isolation = made ? EnterPrivateNetwork(resolvConf) : Failed("no temporary folder");
  QApplication app(argc, argv);
  {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    g_sitePort = probe.serverPort();
  }
  web_lockdown::SetReachableSite(QUrl(QString("http://127.0.0.1:%1/").arg(g_sitePort)));
  delete web_lockdown::LockedProfile(nullptr);  // starts the engine with its switches
  PageNetworkTest test;
  const int status = QTest::qExec(&test, argc, argv);
  if (made) {
    if (g_isolation.isEmpty()) umount2("/etc/resolv.conf", MNT_DETACH);
    std::remove(resolvConf.c_str());
    rmdir(folder);
  }
  return status;
}

#include "page_network_test.moc"
