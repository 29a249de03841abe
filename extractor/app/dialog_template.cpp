#include "extractor/app/dialog_template.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "extractor/app/drive_tree.h"

namespace {

// The templates' window: caption, system menu and close box; no minimise or maximise box.
constexpr Qt::WindowFlags kDialogFlags = Qt::Dialog | Qt::CustomizeWindowHint |
                                         Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowCloseButtonHint;

QDialog& Prepared(QDialog& dialog, const char* caption) {
  dialog.setFont(DialogFont());
  dialog.setWindowTitle(QString::fromUtf8(caption));
  dialog.setWindowFlags(kDialogFlags);
  return dialog;
}

}  // namespace

DialogTemplate::DialogTemplate(QDialog& dialog, const char* caption, int cx, int cy)
    : dialog_(Prepared(dialog, caption)), units_(dialog.font()) {
  dialog_.setFixedSize(units_.Size(cx, cy));
}

template <class Control>
Control* DialogTemplate::Place(Control* control, const char* id, DialogRect r) {
  control->setObjectName(QString::fromUtf8(id));
  control->setGeometry(units_.Rect(r.x, r.y, r.cx, r.cy));
  if (control->focusPolicy() & Qt::TabFocus) {
    if (lastTabStop_) QWidget::setTabOrder(lastTabStop_, control);
    lastTabStop_ = control;
  }
  return control;
}

QGroupBox* DialogTemplate::GroupBox(const char* text, DialogRect r) {
  auto* box = Place(new QGroupBox(QString::fromUtf8(text), &dialog_), "", r);
  // Drawn first, so that it never takes the mouse from the controls inside it.
  box->lower();
  return box;
}

DriveTree* DialogTemplate::Tree(const char* id, const char* label, DialogRect r) {
  auto* tree = Place(new DriveTree(&dialog_), id, r);
  tree->setWindowTitle(QStringLiteral("Tree2"));
  tree->setAccessibleName(QString::fromUtf8(label));
  // The hidden header is still read out: its one column is named as the tree is, not "1".
  tree->setHeaderLabel(QString::fromUtf8(label));
  return tree;
}

QCheckBox* DialogTemplate::CheckBox(const char* id, const char* text, DialogRect r) {
  auto* box = Place(new QCheckBox(QString::fromUtf8(text), &dialog_), id, r);
  return box;
}

QPushButton* DialogTemplate::DefaultButton(const char* id, const char* text, DialogRect r) {
  auto* button = Place(new QPushButton(QString::fromUtf8(text), &dialog_), id, r);
  button->setDefault(true);
  return button;
}

QLabel* DialogTemplate::Static(const char* id, const char* text, DialogRect r) {
  // No fixed accessible name: the label's name is then the text it shows at the time, so a
  // status line reads as its latest text.
  auto* label = Place(new QLabel(&dialog_), id, r);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setWordWrap(true);
  label->setText(QString::fromUtf8(text));
  return label;
}

QLabel* DialogTemplate::Icon(const char* id, const char* label, DialogRect r) {
  auto* icon = Place(new QLabel(&dialog_), id, r);
  icon->setAccessibleName(QString::fromUtf8(label));
  return icon;
}
