/*
 * Installs Qt's own qtbase catalogue for simplified Chinese from Qt's translation folder, whatever
 * the system locale is.
 */
#include "extractor/app/qt_translations.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

bool Install(QCoreApplication& app, const QString& catalog) {
  auto* translator = new QTranslator(&app);
  if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), catalog, QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    // A failed load frees the translator at once rather than leaving it a child of app until exit.
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

}  // namespace

bool LoadQtTranslations(QCoreApplication& app) { return Install(app, QStringLiteral("qtbase")); }
