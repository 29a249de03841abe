/*
 * Turns a resource filter string into Qt name filters and runs the save dialog that asks for the
 * Extract command's output file. AskOutputFile starts in the first usable folder of its list,
 * applies the filters of kSaveFilter, and turns the chosen name back into the system's bytes.
 */
#include "extractor/app/save_dialog.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include "extractor/app/dialog_resources.h"

QStringList NameFilters(std::string_view filter) {
  QStringList parts = QString::fromUtf8(filter.data(), static_cast<qsizetype>(filter.size()))
                          .split(QLatin1Char('|'));
  QStringList filters;
  // Walks description and pattern pairs, so a trailing odd piece is never read as a description.
  // Example: "Text|*.txt||" splits into "Text", "*.txt", "", ""; the first pair gives "Text
  // (*.txt)" and the empty description stops the loop.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString& description = parts[i];
    const QString& pattern = parts[i + 1];
    if (description.isEmpty()) break;
    if (description.endsWith(QLatin1Char(')')) && description.contains(QLatin1Char('('))) {
      filters << description;
    } else {
      filters << description + QStringLiteral(" (") + pattern + QLatin1Char(')');
    }
  }
  return filters;
}

namespace {

// A folder the dialog can show: one whose name survives the trip through Qt's text.
std::optional<QString> ShowableFolder(const std::string& path) {
  const QByteArray raw(path.data(), static_cast<qsizetype>(path.size()));
  const QString name = QFile::decodeName(raw);
  // A path whose bytes do not decode and re-encode to the very same bytes is skipped, since the
  // dialog would then open a folder other than the one named.
  if (path.empty() || QFile::encodeName(name) != raw || !QFileInfo(name).isDir()) {
    return std::nullopt;
  }
  return name;
}

}  // namespace

std::optional<std::string> AskOutputFile(QWidget* parent, const std::vector<std::string>& folders) {
  QFileDialog dialog(parent);
  for (const std::string& folder : folders) {
    if (const std::optional<QString> shown = ShowableFolder(folder)) {
      dialog.setDirectory(*shown);
      break;
    }
  }
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(QStringLiteral(".txt"));
  dialog.setNameFilters(NameFilters(kSaveFilter));
  dialog.selectFile(QStringLiteral("*.txt"));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  // encodeName gives back the system's bytes for the name, the reverse of the decoding used for
  // the starting folders.
  return QFile::encodeName(files.first()).toStdString();
}
