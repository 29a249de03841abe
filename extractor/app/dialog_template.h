#pragma once
// Dialog templates: a caption, a size and controls in dialog units. The controls are made in
// the order they are added, which is also their tab order, and each comes back as its own
// type, so a dialog holds its controls instead of looking them up by name. Each control is
// named after its resource id, and screen readers get its caption or label as its name.
#include <QDialog>

#include "extractor/app/dialog_units.h"

class DriveTree;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

/// A control's place and size in dialog units.
struct DialogRect {
  int x, y, cx, cy;
};

class DialogTemplate {
 public:
  /// Gives `dialog` the templates' font, `caption` and a fixed client size of `cx` × `cy`
  /// dialog units.
  DialogTemplate(QDialog& dialog, const char* caption, int cx, int cy);

  /// A frame with a caption, behind the controls it surrounds.
  QGroupBox* GroupBox(const char* text, DialogRect r);
  /// The drive tree, with border, expand buttons and lines; `label` is the caption that
  /// names it, the frame's around it.
  DriveTree* Tree(const char* id, const char* label, DialogRect r);
  /// An automatic check box.
  QCheckBox* CheckBox(const char* id, const char* text, DialogRect r);
  /// A push button pressed by Enter.
  QPushButton* DefaultButton(const char* id, const char* text, DialogRect r);
  /// Left-aligned plain text, wrapping at word breaks; what it shows is its name.
  QLabel* Static(const char* id, const char* text, DialogRect r);
  /// A static picture, which the dialog sets; `label` says what it shows.
  QLabel* Icon(const char* id, const char* label, DialogRect r);

 private:
  template <class Control>
  Control* Place(Control* control, const char* id, DialogRect r);

  QDialog& dialog_;
  DialogUnits units_;
  QWidget* lastTabStop_ = nullptr;
};
