/*
 * Builds the folder list from a model and a view. DirectoryListBox::SetDirectory makes the path
 * absolute, finds the mount point of its volume, records the folder for that volume and calls
 * Refill. Refill has DirectoryListModel::Fill rebuild two vectors inside one model reset: the
 * ancestor chain from the volume root down to the chosen folder, then its visible subfolders. The
 * view then highlights ChosenRow, the last ancestor, and scrolls to it. Rows are ancestors first
 * and subfolders after; each row's kLevelRole value sets how far IndentDelegate indents it.
 */
#include "lister/app/directory_list_box.h"

#include <QKeyEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>

#include "platform/error.h"
#include "platform/folder.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/volumes.h"

namespace {

// sizeHint gives every row this height, and setUniformItemSizes lets the view reuse one hint for
// all rows.
constexpr int kItemHeight = 16;
// Pixels per level: a row at level 3 starts 30 pixels to the right.
constexpr int kIndent = 10;

// Draws each entry indented by its level, 16 pixels high.
class IndentDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // Narrows the rect from the left by the row's level, so the icon, the text and the highlight
    // all start that far in.
    QStyleOptionViewItem shifted = option;
    shifted.rect.setLeft(option.rect.left() +
                         kIndent * index.data(DirectoryListModel::kLevelRole).toInt());
    QStyledItemDelegate::paint(painter, shifted, index);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QSize hint = QStyledItemDelegate::sizeHint(option, index);
    // Widens the hint by the same indent so that a deep entry's text is not cut off, and fixes the
    // height at kItemHeight whatever the font asks for.
    return {hint.width() + kIndent * index.data(DirectoryListModel::kLevelRole).toInt(),
            kItemHeight};
  }
};

// The style's folder pictures, drawn once: a theme icon would be looked up again on every
// repaint, which is costly while a run repaints the window.
QIcon FixedIcon(const QStyle* style, QStyle::StandardPixmap which) {
  // Rendered at 14 by 14, the icon size the list box sets in its constructor.
  return QIcon(style->standardIcon(which).pixmap(14, 14));
}

}  // namespace

DirectoryListModel::DirectoryListModel(QIcon open, QIcon closed, QObject* parent)
    : QAbstractListModel(parent), openIcon_(std::move(open)), closedIcon_(std::move(closed)) {}

// The substr below takes what follows `volumeRoot`. For root "/mnt/d" and directory "/mnt/d/a/b"
// the rest is "/a/b", which gives ancestors at "/mnt/d", "/mnt/d/a" and "/mnt/d/a/b", named
// "/mnt/d", "a" and "b".
void DirectoryListModel::Fill(const std::string& volumeRoot, const std::string& directory) {
  beginResetModel();
  ancestors_.clear();
  subfolders_.clear();
  directory_ = directory;
  // The volume's root, then one entry per name down to the chosen folder.
  ancestors_.push_back({volumeRoot, volumeRoot});
  std::string path = volumeRoot;
  std::string_view rest = std::string_view(directory).substr(volumeRoot.size());
  while (!rest.empty()) {
    // Only one separator is dropped per pass. In "a//b" the second '/' yields an empty name, which
    // the check below skips.
    if (rest.front() == '/') rest.remove_prefix(1);
    std::string name(rest.substr(0, rest.find('/')));
    rest.remove_prefix(name.size());
    if (name.empty()) continue;
    path = platform::Join(path, name);
    ancestors_.push_back({path, std::move(name)});
  }
  try {
    const auto folder = platform::Folder::Open(directory);
    for (auto& entry : folder.List()) {
      // Files, hidden folders and system folders are left out; the others keep their listing
      // order.
      if (entry.IsFolder() && !entry.hidden && !entry.system) {
        subfolders_.push_back(std::move(entry.name));
      }
    }
  } catch (const platform::SystemError&) {
    // A folder that cannot be entered simply shows no subfolders.
  }
  endResetModel();
}

std::string DirectoryListModel::Path(int row) const {
  // A row out of range gives an empty path. Rows past the ancestors are subfolder names joined
  // onto the chosen folder.
  if (row < 0 || row >= rowCount()) return {};
  const auto at = static_cast<std::size_t>(row);
  if (at < ancestors_.size()) return ancestors_[at].path;
  return platform::Join(directory_, subfolders_[at - ancestors_.size()]);
}

int DirectoryListModel::rowCount(const QModelIndex& parent) const {
  // A flat list: only the invisible root has rows.
  return parent.isValid() ? 0 : static_cast<int>(ancestors_.size() + subfolders_.size());
}

QVariant DirectoryListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const auto row = static_cast<std::size_t>(index.row());
  const bool ancestor = row < ancestors_.size();
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
      const std::string& name =
          ancestor ? ancestors_[row].name : subfolders_[row - ancestors_.size()];
      return QString::fromStdString(platform::DisplayText(name));
    }
    // Ancestors use the open picture and subfolders the closed one.
    case Qt::DecorationRole: return ancestor ? openIcon_ : closedIcon_;
    case Qt::FontRole: {
      // Only the chosen folder's row gets a font, a bold one; every other row keeps the view's
      // font.
      if (index.row() != ChosenRow()) return {};
      QFont bold;
      bold.setBold(true);
      return bold;
    }
    // An ancestor's level is its row, so the root is at level 0. Every subfolder sits one level
    // below the chosen folder: with three ancestors, subfolders are at level 3.
    case kLevelRole: return ancestor ? static_cast<int>(row) : static_cast<int>(ancestors_.size());
    default: return {};
  }
}

// The model is parented to the list box. Its pictures are fixed pixmaps taken from this widget's
// style.
DirectoryListBox::DirectoryListBox(QWidget* parent)
    : QListView(parent),
      model_(new DirectoryListModel(FixedIcon(style(), QStyle::SP_DirOpenIcon),
                                    FixedIcon(style(), QStyle::SP_DirClosedIcon), this)) {
  setModel(model_);
  setItemDelegate(new IndentDelegate(this));
  // With uniform sizes the view sizes every row from a single hint, so a huge listing needs no
  // per-row measuring.
  setUniformItemSizes(true);
  setIconSize(QSize(14, 14));
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Not `activated`: styles that activate on a single click would make a click choose.
  connect(this, &QListView::doubleClicked, this, &DirectoryListBox::OpenRow);
}

// Return and Enter open the current entry. Every other key, arrows included, gets the view's
// default handling, which only highlights.
void DirectoryListBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    OpenRow(currentIndex());
    event->accept();
    return;
  }
  QListView::keyPressEvent(event);
}

void DirectoryListBox::SetDirectory(const std::string& path) {
  directory_ = platform::Absolute(path);
  std::string root = platform::MountPointOf(directory_);
  // When no mount point is found, a single separator, the file system root, stands in as the
  // volume root.
  volumeRoot_ = root.empty() ? std::string(1, platform::kSeparator) : std::move(root);
  // Records the folder per volume so that SetDrive can come back to it.
  folderOfVolume_[volumeRoot_] = directory_;
  Refill();
  emit DirectoryChanged();
}

void DirectoryListBox::SetDrive(const std::string& mountPoint) {
  // A volume with no folder chosen on it yet opens at its mount point.
  const auto known = folderOfVolume_.find(mountPoint);
  SetDirectory(known != folderOfVolume_.end() ? known->second : mountPoint);
}

void DirectoryListBox::Refill() {
  // The model reset drops the current index, so the view sets it again to the chosen row and
  // scrolls it into view.
  model_->Fill(volumeRoot_, directory_);
  const QModelIndex chosen = model_->index(model_->ChosenRow());
  setCurrentIndex(chosen);
  scrollTo(chosen);
}

int DirectoryListBox::Count() const { return model_->rowCount(); }

QString DirectoryListBox::Text(int row) const {
  return model_->data(model_->index(row), Qt::DisplayRole).toString();
}

int DirectoryListBox::RowOf(const QString& text) const {
  // A linear scan of display text; with duplicate names the earliest row wins.
  for (int row = 0; row < Count(); ++row) {
    if (Text(row) == text) return row;
  }
  return -1;
}

int DirectoryListBox::ChosenRow() const { return model_->ChosenRow(); }

QRect DirectoryListBox::RowRect(int row) const { return visualRect(model_->index(row)); }

void DirectoryListBox::OpenRow(const QModelIndex& index) {
  if (!index.isValid()) return;
  // Refilled later: the model that raised the signal must outlive it.
  const std::string path = model_->Path(index.row());
  // The path is copied into the lambda before the call is queued, so it stays valid after the
  // model resets and the row is gone.
  QMetaObject::invokeMethod(
      this, [this, path] { SetDirectory(path); }, Qt::QueuedConnection);
}
