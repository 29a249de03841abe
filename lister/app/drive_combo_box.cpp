#include "lister/app/drive_combo_box.h"

#include <QSignalBlocker>
#include <QStyle>

#include "platform/text.h"

namespace {

// The most columns a volume's label takes in its item.
constexpr std::size_t kLabelColumns = 24;

QStyle::StandardPixmap DrivePixmap(int type) {
  switch (type) {
    case platform::kDriveRemovable: return QStyle::SP_DriveFDIcon;
    case platform::kDriveRemote: return QStyle::SP_DriveNetIcon;
    case platform::kDriveOptical: return QStyle::SP_DriveCDIcon;
    default: return QStyle::SP_DriveHDIcon;
  }
}

// Drawn once: a theme icon would be looked up again on every repaint.
QIcon DriveIcon(const QStyle* style, int type) {
  return QIcon(style->standardIcon(DrivePixmap(type)).pixmap(16, 16));
}

}  // namespace

DriveComboBox::DriveComboBox(QWidget* parent) : QComboBox(parent) {}

QString DriveComboBox::ItemText(const platform::Volume& volume) {
  // A long label is cut short, so that the mount point stays in view.
  return QString::fromStdString(platform::ShortDisplayText(volume.label, kLabelColumns) + "(" +
                                platform::DisplayText(volume.mountPoint) + ")");
}

void DriveComboBox::SetVolumes(const std::vector<platform::Volume>& volumes) {
  const QSignalBlocker blocker(this);
  clear();
  for (const auto& volume : volumes) {
    addItem(DriveIcon(style(), volume.type), ItemText(volume),
            QByteArray::fromStdString(volume.mountPoint));
  }
}

void DriveComboBox::ShowVolume(const std::string& mountPoint) {
  const QSignalBlocker blocker(this);
  int index = findData(QByteArray::fromStdString(mountPoint));
  if (index < 0) {
    platform::Volume volume;
    volume.mountPoint = mountPoint;
    addItem(DriveIcon(style(), platform::kDriveFixed), ItemText(volume),
            QByteArray::fromStdString(mountPoint));
    index = count() - 1;
  }
  setCurrentIndex(index);
}

std::string DriveComboBox::Drive() const { return currentData().toByteArray().toStdString(); }
