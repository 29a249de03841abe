#pragma once
// The folder list: the chosen folder's ancestors from its volume's root down, the folder
// itself and its subfolders, with open and closed folder pictures. Opening an entry (double
// click, or Enter) makes it the chosen folder, which is drawn bold so that it stands apart from
// a mere highlight; a single click only highlights. It never changes the process's current
// folder. The entries live in a model of its own, so a folder with a million subfolders is
// listed in one pass and each entry is only turned into text when it is drawn.
#include <QAbstractListModel>
#include <QIcon>
#include <QListView>
#include <map>
#include <string>
#include <vector>

class DirectoryListModel;

class DirectoryListBox : public QListView {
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

  /// Number of entries, ancestors and subfolders included.
  int Count() const;
  /// The entry `row`'s text as shown.
  QString Text(int row) const;
  /// The first entry shown as `text`, or -1.
  int RowOf(const QString& text) const;
  /// The row of the chosen folder.
  int ChosenRow() const;
  /// Where entry `row` is drawn, in the viewport's coordinates.
  QRect RowRect(int row) const;

 signals:
  /// The chosen folder changed.
  void DirectoryChanged();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Refill();
  void OpenRow(const QModelIndex& index);

  DirectoryListModel* model_;
  std::string directory_;
  std::string volumeRoot_;
  std::map<std::string, std::string> folderOfVolume_;
};

/// The entries of the folder list, as the list box shows them.
class DirectoryListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  static constexpr int kLevelRole = Qt::UserRole + 1;

  DirectoryListModel(QIcon open, QIcon closed, QObject* parent = nullptr);

  /// Lists `directory` below its ancestors from `volumeRoot`.
  void Fill(const std::string& volumeRoot, const std::string& directory);
  /// The full path of entry `row`.
  std::string Path(int row) const;
  /// The row of the chosen folder: the last ancestor.
  int ChosenRow() const { return static_cast<int>(ancestors_.size()) - 1; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  struct Ancestor {
    std::string path, name;
  };
  std::vector<Ancestor> ancestors_;      // the volume's root down to the chosen folder
  std::vector<std::string> subfolders_;  // names below the chosen folder, in listing order
  std::string directory_;
  QIcon openIcon_;
  QIcon closedIcon_;
};
