#pragma once
// Qt's own texts (the save dialog, the overwrite question, the message boxes' buttons) in the
// dialog's language, simplified Chinese, whatever the locale.
#include <QCoreApplication>

/// Installs Qt's simplified Chinese translations from the system's Qt translation folder on
/// `app` (the translators live as long as it does). False when Qt's own are not installed;
/// its texts then stay in English.
bool LoadQtTranslations(QCoreApplication& app);
