/*
 * Decides which local file links lie under a folder, and which address the desktop opener gets for
 * one.
 */
#include "lister/web/file_link_rule.h"

#include <QDir>
#include <QFileInfo>

bool IsFileLinkBelow(const QUrl& url, const QString& root) {
  if (!url.isLocalFile() || root.isEmpty()) return false;
  const QString path = QDir::cleanPath(url.toLocalFile());
  QString folder = QDir::cleanPath(root);
  if (!folder.endsWith('/')) folder += '/';
  // With root /data, /data/x passes, while /data itself and /database/x fail.
  return path.size() > folder.size() && path.startsWith(folder);
}

QUrl OpenerAddress(const QUrl& url) {
  if (!url.isLocalFile()) return url;
  const QFileInfo file(url.toLocalFile());
  if (file.suffix().compare("desktop", Qt::CaseInsensitive) == 0) {
    return QUrl::fromLocalFile(file.absolutePath());
  }
  return url;
}
