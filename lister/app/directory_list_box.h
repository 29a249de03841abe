#pragma once
// The folder list: the chosen folder's ancestors from its volume's root down, the folder
// itself and its subfolders, with open and closed folder pictures. Opening an entry (double
// click, or Enter) makes it the chosen folder. It never changes the process's current folder.
#include <QIcon>
#include <QListWidget>
#include <map>
#include <string>

class DirectoryListBox : public QListWidget {
  Q_OBJECT

 public:
  explicit DirectoryListBox(QWidget* parent = nullptr);

  /// Makes absolute `path` the chosen folder and lists it anew.
  void SetDirectory(const std::string& path);
  /// The chosen folder, a full path without trailing separator except at "/".
  const std::string& Directory() const { return directory_; }
  /// The mount point of the volume that holds the chosen folder.
  const std::string& VolumeRoot() const { return volumeRoot_; }
  /// Shows volume `mountPoint`'s current folder: the one last chosen on it, else its root.
  void SetDrive(const std::string& mountPoint);

 signals:
  /// The chosen folder changed.
  void DirectoryChanged();

 private:
  void Refill();
  void AddItem(const std::string& path, const std::string& name, int level, bool open);
  void OpenItem(QListWidgetItem* item);

  QIcon openIcon_;
  QIcon closedIcon_;
  std::string directory_;
  std::string volumeRoot_;
  std::map<std::string, std::string> folderOfVolume_;
};
