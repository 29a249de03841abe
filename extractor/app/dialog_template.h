#pragma once
// Dialog templates: a caption, a size and controls in dialog units. The controls are made in
// template order, which is also their tab order; each is named after its resource id.
#include <QDialog>
#include <span>

enum class ControlKind {
  GroupBox,       // a frame with a caption, behind the controls it surrounds
  Tree,           // tree view with border, expand buttons, lines and lines at the root
  CheckBox,       // automatic check box
  DefaultButton,  // push button pressed by Enter
  Static,         // left-aligned plain text, wrapping at word breaks
  Icon,           // a static picture; the dialog sets it
};

struct ControlTemplate {
  const char* name;  // the resource id's name, "" for id -1
  ControlKind kind;
  const char* text;
  int x, y, cx, cy;
};

struct DialogTemplate {
  const char* caption;
  int cx, cy;
  std::span<const ControlTemplate> controls;
};

/// Gives `dialog` the template's font, caption and fixed client size, and makes its controls.
void ApplyTemplate(QDialog& dialog, const DialogTemplate& layout);
