#include "lister/app/directory_list_box.h"

#include <QStyle>
#include <QStyledItemDelegate>

#include "platform/error.h"
#include "platform/folder.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/volumes.h"

namespace {

constexpr int kItemHeight = 16;
constexpr int kIndent = 10;
constexpr int kPathRole = Qt::UserRole;
constexpr int kLevelRole = Qt::UserRole + 1;

// Draws each entry indented by its level, 16 pixels high.
class IndentDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem shifted = option;
    shifted.rect.setLeft(option.rect.left() + kIndent * index.data(kLevelRole).toInt());
    QStyledItemDelegate::paint(painter, shifted, index);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QSize hint = QStyledItemDelegate::sizeHint(option, index);
    return {hint.width() + kIndent * index.data(kLevelRole).toInt(), kItemHeight};
  }
};

// The style's folder pictures, drawn once: a theme icon would be looked up again on every
// repaint, which is costly while a run repaints the window.
QIcon FixedIcon(const QStyle* style, QStyle::StandardPixmap which) {
  return QIcon(style->standardIcon(which).pixmap(14, 14));
}

}  // namespace

DirectoryListBox::DirectoryListBox(QWidget* parent) : QListWidget(parent) {
  setItemDelegate(new IndentDelegate(this));
  setUniformItemSizes(true);
  setIconSize(QSize(14, 14));
  openIcon_ = FixedIcon(style(), QStyle::SP_DirOpenIcon);
  closedIcon_ = FixedIcon(style(), QStyle::SP_DirClosedIcon);
  connect(this, &QListWidget::itemActivated, this, &DirectoryListBox::OpenItem);
}

void DirectoryListBox::SetDirectory(const std::string& path) {
  directory_ = platform::Absolute(path);
  std::string root = platform::MountPointOf(directory_);
  volumeRoot_ = root.empty() ? std::string(1, platform::kSeparator) : std::move(root);
  folderOfVolume_[volumeRoot_] = directory_;
  Refill();
  emit DirectoryChanged();
}

void DirectoryListBox::SetDrive(const std::string& mountPoint) {
  const auto known = folderOfVolume_.find(mountPoint);
  SetDirectory(known != folderOfVolume_.end() ? known->second : mountPoint);
}

void DirectoryListBox::Refill() {
  clear();
  // The volume's root, then one entry per name down to the chosen folder.
  AddItem(volumeRoot_, volumeRoot_, 0, true);
  std::string path = volumeRoot_;
  int level = 0;
  std::string_view rest = std::string_view(directory_).substr(volumeRoot_.size());
  while (!rest.empty()) {
    if (rest.front() == '/') rest.remove_prefix(1);
    const std::string name(rest.substr(0, rest.find('/')));
    rest.remove_prefix(name.size());
    if (name.empty()) continue;
    path = platform::Join(path, name);
    AddItem(path, name, ++level, true);
  }
  setCurrentRow(count() - 1);
  try {
    const auto folder = platform::Folder::Open(directory_);
    for (const auto& entry : folder.List()) {
      if (entry.IsFolder() && !entry.hidden && !entry.system) {
        AddItem(platform::Join(directory_, entry.name), entry.name, level + 1, false);
      }
    }
  } catch (const platform::SystemError&) {
    // A folder that cannot be entered simply shows no subfolders.
  }
}

void DirectoryListBox::AddItem(const std::string& path, const std::string& name, int level,
                               bool open) {
  auto* item = new QListWidgetItem(open ? openIcon_ : closedIcon_,
                                   QString::fromStdString(platform::DisplayText(name)), this);
  item->setData(kPathRole, QByteArray::fromStdString(path));
  item->setData(kLevelRole, level);
}

void DirectoryListBox::OpenItem(QListWidgetItem* item) {
  if (!item) return;
  // Refilled later: the item that raised the signal must outlive it.
  const std::string path = item->data(kPathRole).toByteArray().toStdString();
  QMetaObject::invokeMethod(
      this, [this, path] { SetDirectory(path); }, Qt::QueuedConnection);
}
