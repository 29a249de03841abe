#pragma once
#include <QWidget>

/// Ramivue's main window.
class TFMain : public QWidget {
  Q_OBJECT

 public:
  explicit TFMain(QWidget* parent = nullptr);

 private:
  void FormCreate();
};
