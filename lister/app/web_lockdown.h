#pragma once
// What the program's web pages may reach besides the requests their views filter: nothing.
// The engine is started with UDP from pages switched off (WebRTC, QUIC) and with every host name
// left unresolved and every address unconnected save one site's; each profile gets settings
// that open nothing and scripts that take the peer-to-peer constructors from every frame and
// keep `javascript:` links from running.
#include <QObject>
#include <QUrl>

class QWebEngineProfile;

namespace web_lockdown {

/// The one site that the engine may connect to, the banner's: its host and port (the banner's
/// own filter keeps to its scheme as well). Must come before the first LockedProfile, which fixes
/// the engine's switches for the process; returns false, changing nothing, when that has happened.
/// Without a call it is the build's banner address.
bool SetReachableSite(const QUrl& site);

/// A new off-the-record profile (nothing kept on disk) for one of the program's views. The first
/// call puts the engine's switches in place before the engine starts.
QWebEngineProfile* LockedProfile(QObject* parent);

}  // namespace web_lockdown
