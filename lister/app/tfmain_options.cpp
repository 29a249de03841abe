// The options a run reads from the window's controls, and the glyph edits' defaults.
#include <QCheckBox>
#include <QFocusEvent>
#include <QLineEdit>

#include "lister/app/glyph_text.h"
#include "lister/app/tfmain.h"
#include "lister/core/default_glyphs.h"
#include "lister/core/run_options.h"

namespace {

// Only an empty text counts; a text with only spaces is kept as it is.
void RestoreIfEmpty(QLineEdit* edit, const QString& text) {
  if (edit->text().isEmpty()) edit->setText(text);
}

}  // namespace

// VertLineFor uses editSpace's text while cbSpace is checked and EditS's text otherwise; both
// VertLine and the run's copy are updated.
void TFMain::cbSpaceClick() {
  SetVertLine(QString::fromStdString(lister::VertLineFor(
      cbSpace->isChecked(), EditS->text().toStdString(), editSpace->text().toStdString())));
}

void TFMain::EditSExit() { RestoreIfEmpty(EditS, GlyphText(lister::kDefaultVerticalUtf8)); }

void TFMain::EditGExit() { RestoreIfEmpty(EditG, GlyphText(lister::kDefaultBranchUtf8)); }

void TFMain::EditHExit() { RestoreIfEmpty(EditH, GlyphText(lister::kDefaultHorizontalUtf8)); }

void TFMain::editSpaceExit() { RestoreIfEmpty(editSpace, GlyphText(lister::kDefaultSpaceUtf8)); }

// The QString and its std::string copy change together, so VerticalGlyph never converts during a
// run.
void TFMain::SetVertLine(const QString& text) {
  VertLine = text;
  texts_.vertical = text.toStdString();
}

// These return the copies that Connect keeps current, so a run reads no edit widget; the check
// boxes below are read as they are now.
std::string TFMain::VerticalGlyph() const { return texts_.vertical; }

std::string TFMain::SpaceGlyph() const { return texts_.space; }

std::string TFMain::BranchGlyph() const { return texts_.branch; }

std::string TFMain::HorizontalGlyph() const { return texts_.horizontal; }

std::string TFMain::FileMask() const { return texts_.mask; }

bool TFMain::HideFiles() const { return cbPath->isChecked(); }

bool TFMain::SpacesForFolderLines() const { return cbSpace->isChecked(); }

bool TFMain::ShowSize() const { return cbSize->isChecked(); }

bool TFMain::eventFilter(QObject* watched, QEvent* event) {
  // Only a move to another control counts, not the window losing activation or a popup.
  const auto reason = event->type() == QEvent::FocusOut ? static_cast<QFocusEvent*>(event)->reason()
                                                        : Qt::OtherFocusReason;
  if (event->type() == QEvent::FocusOut && reason != Qt::ActiveWindowFocusReason &&
      reason != Qt::PopupFocusReason) {
    if (watched == EditS) EditSExit();
    if (watched == EditG) EditGExit();
    if (watched == EditH) EditHExit();
    if (watched == editSpace) editSpaceExit();
  }
  // The event is always passed on, so the edit still gets its FocusOut after its default is put
  // back.
  return QWidget::eventFilter(watched, event);
}
