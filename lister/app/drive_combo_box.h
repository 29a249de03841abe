#pragma once
// The drive selector: one item per volume, shown as label(mount point).
#include <QComboBox>
#include <string>
#include <vector>

#include "platform/volumes.h"

class DriveComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit DriveComboBox(QWidget* parent = nullptr);

  /// Replaces the items by `volumes`, in their order.
  void SetVolumes(const std::vector<platform::Volume>& volumes);
  /// Shows the volume mounted at `mountPoint` without raising a change; adds it when missing.
  void ShowVolume(const std::string& mountPoint);
  /// The mount point of the chosen volume ("" when there is none).
  std::string Drive() const;

  /// The item text of a volume: its label, then its mount point in parentheses, as "(/)".
  static QString ItemText(const platform::Volume& volume);
};
