#pragma once
// What the program's web pages may reach besides the requests their views filter: nothing.
// The engine is started with UDP from pages switched off (WebRTC, QUIC) and with every host name
// left unresolved and every address unconnected save one site's; each profile gets settings
// that open nothing and scripts that take the peer-to-peer constructors from every frame and
// keep `javascript:` links from running.
#include <QObject>
#include <QUrl>

class QWebEnginePage;
class QWebEngineProfile;

namespace web_lockdown {

/// The one site that the engine may connect to, the banner's: its host and port (the banner's
/// own filter keeps to its scheme as well). Must come before the first LockedProfile, which fixes
/// the engine's switches for the process; returns false, changing nothing, when that has happened.
/// Without a call it is the build's banner address.
bool SetReachableSite(const QUrl& site);

/// Where the script that takes the peer-to-peer constructors from every frame runs: in every
/// page of the profile, or only in the pages GuardPeers puts it in. It costs the page one call
/// per node its parser makes, which a page that can run no script but known text need not pay.
enum class PeerGuard { EveryPage, ChosenPages };

/// A new off-the-record profile (nothing kept on disk) for one of the program's views. The first
/// call puts the engine's switches in place before the engine starts.
QWebEngineProfile* LockedProfile(QObject* parent, PeerGuard guard = PeerGuard::EveryPage);

/// For a page of a ChosenPages profile: whether the documents it loads from now on get the
/// peer-to-peer guard. A document already loaded keeps what it had.
void GuardPeers(QWebEnginePage* page, bool on);

}  // namespace web_lockdown
