#pragma once
// The window's panels: framed areas that hold other widgets. A class of their own, so that
// screen readers are told they are panels, not windows (see window_accessible.h).
#include <QFrame>

class PanelFrame : public QFrame {
  Q_OBJECT

 public:
  using QFrame::QFrame;
};
