/*
 * Decides at start-up whether pages need accessibility trees, from Qt's own accessibility state or
 * the desktop accessibility bus's status properties, and if so adds the engine's switch to its
 * flags variable, keeping any switches already there.
 */
#include "lister/web/renderer_accessibility.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>

namespace {

constexpr const char* kFlags = "QTWEBENGINE_CHROMIUM_FLAGS";
constexpr const char* kSwitch = "--force-renderer-accessibility";

bool BusProperty(const char* name) {
  QDBusMessage ask = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus",
                                                    "org.freedesktop.DBus.Properties", "Get");
  ask << QStringLiteral("org.a11y.Status") << QString::fromLatin1(name);
  // A short wait: a desktop without the bus answers at once, and start-up must not hang on it.
  const QDBusMessage reply = QDBusConnection::sessionBus().call(ask, QDBus::Block, 500);
  // An error reply, a timeout or an empty reply counts as off.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
  return reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

}  // namespace

bool ScreenReaderEnabled() {
  return BusProperty("ScreenReaderEnabled") || BusProperty("IsEnabled");
}

void TurnOnRendererAccessibilityWhenWanted() {
  if (!QAccessible::isActive() && !ScreenReaderEnabled()) return;
  QByteArray flags = qgetenv(kFlags);
  if (flags.contains(kSwitch)) return;
  // A space keeps the user's last switch apart: "--foo" becomes "--foo
  // --force-renderer-accessibility".
  if (!flags.isEmpty()) flags += ' ';
  qputenv(kFlags, flags + kSwitch);
}
