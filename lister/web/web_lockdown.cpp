#include "lister/web/web_lockdown.h"

#include <QStringList>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include "lister/core/build_settings.h"
#include "lister/web/request_filter.h"

namespace web_lockdown {
namespace {

// The engine's environment variable for its switches; it is read once, when the engine starts.
constexpr const char* kSwitchesVariable = "QTWEBENGINE_CHROMIUM_FLAGS";
constexpr const char* kDisableFeatures = "--disable-features=";

QUrl& ReachableSite() {
  static QUrl site(QString::fromUtf8(lister::kBannerUrl));
  return site;
}

bool& EngineStarted() {
  static bool started = false;
  return started;
}

// The user's own switches are kept, but ours come last, so they win; features to switch off are
// one list, which the engine would otherwise take from the last switch alone.
QString MergedSwitches(const QString& own, const QString& ours) {
  QStringList kept;
  QStringList features{"WebRtcHideLocalIpsWithMdns"};
  for (const QString& word : own.split(' ', Qt::SkipEmptyParts)) {
    if (word.startsWith(kDisableFeatures)) {
      features += word.mid(int(qstrlen(kDisableFeatures))).split(',', Qt::SkipEmptyParts);
    } else {
      kept += word;
    }
  }
  kept += ours;
  kept += kDisableFeatures + features.join(',');
  return kept.join(' ');
}

// Runs in the page's own world before any of its script, in every frame: the constructors that
// open peer-to-peer connections or QUIC sessions go from every window the page can reach. A frame
// made by script starts with an empty document of the engine's own, which no injected script
// sees, so every insertion, document write and frame access first locks any window not yet
// locked.
constexpr const char* kNoPeerName = "ramivue-no-peer";
constexpr const char* kNoPeerScript = R"JS((function () {
  'use strict';
  const define = Object.defineProperty, describe = Object.getOwnPropertyDescriptor;
  const names = Object.getOwnPropertyNames, locked = new WeakSet(), top = window;
  const reaching = /^(webkit)?RTC|^WebTransport/;
  function rescan() { visit(top); }
  function visit(win) {
    try {
      const lockedHere = describe(win, 'RTCPeerConnection');
      if (!locked.has(win) || (lockedHere && lockedHere.configurable)) lock(win);
      win.addEventListener('DOMNodeInserted', rescan, true);
      win.document.addEventListener('DOMNodeInserted', rescan, true);
      for (let i = 0; i < win.length; ++i) visit(win[i]);
    } catch (e) {}
  }
  function wrapGetter(proto, field) {
    const d = proto && describe(proto, field);
    if (!d || !d.get || !d.configurable) return;
    const get = d.get;
    define(proto, field, {configurable: false, enumerable: d.enumerable,
      get: function () { rescan(); const v = get.call(this); rescan(); return v; }});
  }
  function wrapMethod(proto, field) {
    const d = describe(proto, field);
    if (!d || !d.configurable) return;
    const method = d.value;
    define(proto, field, {configurable: false, writable: false, enumerable: d.enumerable,
      value: function () { const v = method.apply(this, arguments); rescan(); return v; }});
  }
  function lock(win) {
    locked.add(win);
    for (const name of names(win)) {
      if (reaching.test(name)) {
        define(win, name, {value: undefined, writable: false, configurable: false});
      }
    }
    for (const owner of ['HTMLIFrameElement', 'HTMLFrameElement', 'HTMLObjectElement']) {
      const proto = win[owner] && win[owner].prototype;
      wrapGetter(proto, 'contentWindow');
      wrapGetter(proto, 'contentDocument');
    }
    for (const field of ['write', 'writeln', 'open']) wrapMethod(win.Document.prototype, field);
    new win.MutationObserver(rescan).observe(win.document, {childList: true, subtree: true});
  }
  rescan();
})();)JS";

// Runs in the program's own world, which the page cannot touch: a click on a link whose address
// is a script (however the address is spelt; it is read as the engine reads it) does nothing.
constexpr const char* kNoScriptLinkScript = R"JS((function () {
  'use strict';
  const xlink = 'http://www.w3.org/1999/xlink';
  window.addEventListener('click', function (event) {
    for (const node of event.composedPath()) {
      if (!node.localName || (node.localName !== 'a' && node.localName !== 'area')) continue;
      const href = node.getAttribute('href') ?? node.getAttributeNS(xlink, 'href');
      if (href === null) continue;
      let url = null;
      try { url = new URL(href, document.baseURI); } catch (e) {}
      if (!url || url.protocol === 'javascript:') event.preventDefault();
      return;
    }
  }, true);
})();)JS";

QWebEngineScript Script(const char* name, const char* source, quint32 world) {
  QWebEngineScript script;
  script.setName(QString::fromUtf8(name));
  script.setSourceCode(QString::fromUtf8(source));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(world);
  script.setRunsOnSubFrames(true);
  return script;
}

QWebEngineScript NoPeerScript() {
  return Script(kNoPeerName, kNoPeerScript, QWebEngineScript::MainWorld);
}

void LockDownSettings(QWebEngineSettings* settings) {
  settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
  settings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
  settings->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
  settings->setAttribute(QWebEngineSettings::AllowWindowActivationFromJavaScript, false);
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
  settings->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
  settings->setAttribute(QWebEngineSettings::XSSAuditingEnabled, true);
  settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
  settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
}

// The engine's command-line switches for pages that may reach `site` alone.
QString EngineSwitches(const QUrl& site) {
  // No UDP from any page: WebRTC may use only a proxy, of which there is none, and QUIC is off.
  QStringList switches{"--force-webrtc-ip-handling-policy=disable_non_proxied_udp",
                       "--disable-quic"};
  // Every connection the engine makes goes through its resolver, addresses too: all of them
  // fail but the reachable site's own host and port, which resolves as usual.
  QString rules = "MAP * ~NOTFOUND";
  const QString host = site.host(QUrl::FullyEncoded);
  const int port = SitePort(site);
  if (!host.isEmpty() && port > 0) {
    const QString hostPort =
        (host.contains(':') ? "[" + host + "]" : host) + ":" + QString::number(port);
    rules = QString("MAP %1 %1, ").arg(hostPort) + rules;
  }
  switches += "--host-resolver-rules=\"" + rules + "\"";
  return switches.join(' ');
}

}  // namespace

bool SetReachableSite(const QUrl& site) {
  if (EngineStarted()) return false;
  ReachableSite() = site;
  return true;
}

QWebEngineProfile* LockedProfile(QObject* parent, PeerGuard guard) {
  if (!EngineStarted()) {
    EngineStarted() = true;
    qputenv(kSwitchesVariable,
            MergedSwitches(qEnvironmentVariable(kSwitchesVariable), EngineSwitches(ReachableSite()))
                .toUtf8());
  }
  auto* profile = new QWebEngineProfile(parent);  // off the record: nothing kept on disk
  profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  profile->setSpellCheckEnabled(false);
  LockDownSettings(profile->settings());
  if (guard == PeerGuard::EveryPage) profile->scripts()->insert(NoPeerScript());
  profile->scripts()->insert(
      Script("ramivue-no-script-link", kNoScriptLinkScript, QWebEngineScript::ApplicationWorld));
  return profile;
}

void GuardPeers(QWebEnginePage* page, bool on) {
  QWebEngineScriptCollection& scripts = page->scripts();
  const QList<QWebEngineScript> present = scripts.find(QString::fromUtf8(kNoPeerName));
  if (on && present.isEmpty()) scripts.insert(NoPeerScript());
  if (!on) {
    for (const QWebEngineScript& script : present) scripts.remove(script);
  }
}

}  // namespace web_lockdown
