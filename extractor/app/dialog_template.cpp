#include "extractor/app/dialog_template.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <vector>

#include "extractor/app/dialog_units.h"
#include "extractor/app/drive_tree.h"

namespace {

QTreeWidget* MakeTree(QWidget* parent) {
  auto* tree = new DriveTree(parent);
  tree->setWindowTitle(QStringLiteral("Tree2"));
  return tree;
}

QLabel* MakeStatic(QWidget* parent, const QString& text) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setWordWrap(true);
  label->setText(text);
  return label;
}

QWidget* MakeControl(QDialog& dialog, const ControlTemplate& c) {
  const QString text = QString::fromUtf8(c.text);
  switch (c.kind) {
    case ControlKind::GroupBox: return new QGroupBox(text, &dialog);
    case ControlKind::Tree: return MakeTree(&dialog);
    case ControlKind::CheckBox: return new QCheckBox(text, &dialog);
    case ControlKind::DefaultButton: {
      auto* button = new QPushButton(text, &dialog);
      button->setDefault(true);
      return button;
    }
    case ControlKind::Static: return MakeStatic(&dialog, text);
    case ControlKind::Icon: return new QLabel(&dialog);
  }
  return nullptr;
}

}  // namespace

void ApplyTemplate(QDialog& dialog, const DialogTemplate& layout) {
  dialog.setFont(DialogFont());
  dialog.setWindowTitle(QString::fromUtf8(layout.caption));
  // Caption, system menu and close box; no minimise or maximise box.
  dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  const DialogUnits units(dialog.font());
  dialog.setFixedSize(units.Size(layout.cx, layout.cy));
  std::vector<QWidget*> tabStops;
  for (const auto& c : layout.controls) {
    QWidget* control = MakeControl(dialog, c);
    control->setObjectName(QString::fromUtf8(c.name));
    control->setGeometry(units.Rect(c.x, c.y, c.cx, c.cy));
    if (control->focusPolicy() & Qt::TabFocus) tabStops.push_back(control);
  }
  // Group boxes are drawn first and never take the mouse from the controls inside them.
  for (auto* box : dialog.findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly)) box->lower();
  for (std::size_t i = 1; i < tabStops.size(); ++i) {
    QWidget::setTabOrder(tabStops[i - 1], tabStops[i]);
  }
}
