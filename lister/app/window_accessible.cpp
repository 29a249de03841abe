/*
 * Maps the window's own widget classes to accessible roles through a factory that Qt asks about
 * each object; returning null leaves every other class to Qt's own choice.
 */
#include "lister/app/window_accessible.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace {

QAccessibleInterface* WindowRoles(const QString& key, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (!widget) return nullptr;
  if (key == QLatin1String("TFMain") && widget->isWindow()) {
    return new QAccessibleWidget(widget, QAccessible::Window);
  }
  if (key == QLatin1String("PanelFrame")) return new QAccessibleWidget(widget, QAccessible::Pane);
  if (key == QLatin1String("StatusLine")) {
    return new QAccessibleWidget(widget, QAccessible::StatusBar);
  }
  return nullptr;
}

}  // namespace

void InstallWindowAccessibility() {
  // A function-local static runs the install once, however often this is called.
  static const bool installed = [] {
    QAccessible::installFactory(WindowRoles);
    return true;
  }();
  (void)installed;
}
