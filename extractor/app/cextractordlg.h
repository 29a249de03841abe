#pragma once
#include <QDialog>

/// Kestrin's one dialog.
class CExtractorDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CExtractorDlg(QWidget* pParent = nullptr);
};
