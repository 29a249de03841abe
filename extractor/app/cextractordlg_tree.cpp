// The drive and folder tree of CExtractorDlg.
#include <QTreeWidget>
#include <algorithm>

#include "extractor/app/cextractordlg.h"
#include "extractor/core/drive_text.h"
#include "platform/error.h"
#include "platform/text.h"
#include "platform/volumes.h"

namespace {

// Indexes into the image list: the root uses picture 0 and folders picture 6, while a drive uses
// its volume type as its index.
constexpr int kComputerImage = 0;
constexpr int kFolderImage = 6;

// Shown text goes through DisplayText; the exact bytes are kept apart under kRawRole.
QString Shown(const std::string& text) {
  return QString::fromStdString(platform::DisplayText(text));
}

// Copies by size, so zero bytes inside a name are kept.
QByteArray Raw(const std::string& bytes) {
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// True only for proper descendants: the walk starts at the parent, so an item is not within
// itself, and a null item gives false.
bool IsWithin(const QTreeWidgetItem* item, const QTreeWidgetItem* ancestor) {
  for (const QTreeWidgetItem* p = item ? item->parent() : nullptr; p; p = p->parent()) {
    if (p == ancestor) return true;
  }
  return false;
}

}  // namespace

QTreeWidgetItem* CExtractorDlg::InsertItem(QTreeWidgetItem* parent, const std::string& text,
                                           int nImage) {
  // Items are made without a parent and attached only when one is given; FillDriveTree adds the
  // root as a top-level item itself.
  auto* item = new QTreeWidgetItem(QStringList{Shown(text)});
  item->setIcon(0, m_imageList.Icon(nImage));
  if (parent) parent->addChild(item);
  return item;
}

void CExtractorDlg::FillDriveTree() {
  QTreeWidgetItem* root = InsertItem(nullptr, "我的电脑", kComputerImage);
  m_tree->addTopLevelItem(root);
  for (const auto& volume : platform::ListVolumes()) {
    QTreeWidgetItem* drive =
        InsertItem(root, extractor::DriveText(volume.label, volume.mountPoint), volume.type);
    drive->setData(0, kRawRole, Raw(volume.mountPoint));
    // Every drive gets an expand button before its folders are read.
    SetItemChildren(drive, 1);
  }
  m_tree->setCurrentItem(root);
  root->setExpanded(true);
}

void CExtractorDlg::SetItemChildren(QTreeWidgetItem* item, int nChildren) {
  // Any non-zero count shows the button; zero hides it unless the item has children.
  item->setChildIndicatorPolicy(nChildren ? QTreeWidgetItem::ShowIndicator
                                          : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// Walks up until p is a drive, an item whose parent has no parent, collecting raw folder names.
// For root > /mnt > a > b the names are [b, a], reversed to [a, b], on mount point /mnt.
extractor::FolderChain CExtractorDlg::ItemFolder(QTreeWidgetItem* item) const {
  std::vector<std::string> names;
  QTreeWidgetItem* p = item;
  for (; p && p->parent() && p->parent()->parent(); p = p->parent()) {
    names.push_back(p->data(0, kRawRole).toByteArray().toStdString());
  }
  std::reverse(names.begin(), names.end());
  // With a null item the chain starts at /.
  const std::string mountPoint = p ? p->data(0, kRawRole).toByteArray().toStdString() : "/";
  return extractor::FolderChain(mountPoint, std::move(names));
}

void CExtractorDlg::OnItemExpandingTree(QTreeWidgetItem* item) {
  if (!item || item == m_tree->topLevelItem(0)) return;
  // The selection would go with the children thrown away; it moves up to the item instead.
  if (IsWithin(m_tree->currentItem(), item)) m_tree->setCurrentItem(item);
  // The old children are deleted and read afresh on every expand and collapse, so the tree shows
  // the folder as it is at that moment.
  qDeleteAll(item->takeChildren());
  // A folder that cannot be read, or has no visible subfolders, loses its expand button.
  if (!ListSubfolders(item, ItemFolder(item))) SetItemChildren(item, 0);
}

bool CExtractorDlg::ListSubfolders(QTreeWidgetItem* parent, const extractor::FolderChain& folder) {
  std::vector<platform::Entry> entries;
  try {
    // A folder that cannot be opened or listed gives false and leaves m_lastListed as it was.
    entries = folder.Open().List();
  } catch (const platform::SystemError&) {
    return false;
  }
  // Recorded after any successful listing, even one with no subfolders.
  m_lastListed = folder.Path();
  // Each child goes before the others, so they end up in reverse listing order; inserting
  // them in one go keeps a folder of many thousands quick.
  QList<QTreeWidgetItem*> children;
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    // Skips non-folders, entries marked hidden, and names starting with a dot.
    if (!entry->IsFolder() || entry->hidden || entry->name.front() == '.') continue;
    QTreeWidgetItem* child = InsertItem(nullptr, entry->name, kFolderImage);
    child->setData(0, kRawRole, Raw(entry->name));
    SetItemChildren(child, 1);
    children.append(child);
  }
  if (children.isEmpty()) return false;
  parent->insertChildren(0, children);
  return true;
}
