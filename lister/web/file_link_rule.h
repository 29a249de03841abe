#pragma once
// Which file links of the preview may reach the desktop's opener, and as what. The carried
// stylesheet links only the files of the walk; a stylesheet planted in the data folder could
// lay a link to anything over the whole page.
#include <QString>
#include <QUrl>

/// True when `url` is a local file link naming a path strictly below the folder `root`.
bool IsFileLinkBelow(const QUrl& url, const QString& root);

/// What the opener is asked with for file link `url`: the file, or for a desktop entry (which
/// an opener runs as the program it names) the folder that holds it.
QUrl OpenerAddress(const QUrl& url);
