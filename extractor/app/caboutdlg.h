#pragma once
#include <QDialog>

/// The About box: the program's icon, name and version, the maker's credit and contact lines.
class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* pParent = nullptr);

 protected:
  /// Exchanges nothing: the box has no data.
  void DoDataExchange(bool bSaveAndValidate);
};
