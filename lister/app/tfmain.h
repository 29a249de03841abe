#pragma once
// Ramivue's main window: the tool area (drive, mask, Start, Stop, Save, the glyph edits and
// the option boxes), the banner panel, the folder list and the "文本" / "网页" tabs, and below
// them the status line.
#include <QWidget>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "lister/core/run_options.h"
#include "lister/core/run_progress.h"
#include "lister/core/yield_throttle.h"
#include "lister/pane/pane_sink.h"
#include "platform/interrupt.h"
#include "platform/pinned_folder.h"

class Banner;
class DirectoryListBox;
class DriveComboBox;
class QCheckBox;
class QFileDialog;
class QFrame;
class QLabel;
class QLineEdit;
class LinePane;
class PathBox;
class QPlainTextEdit;
class QPushButton;
class QShortcut;
class QSplitter;
class QTabWidget;
class StatusLine;
class UserPrompts;
class WebPreview;

class TFMain : public QWidget, public lister::RunOptions {
  Q_OBJECT

 public:
  /// `dataFolder` holds tree.xml and tree.xsl; when there is none, `noDataFolder` says why, and
  /// the window opens all the same: start-up and every run say that their file cannot be made.
  explicit TFMain(std::optional<std::string> dataFolder, std::string noDataFolder = {},
                  QWidget* parent = nullptr);
  ~TFMain() override;

  // The controls; the handlers below are bound to their events.
  QFrame* Panel1;
  DriveComboBox* DriveComboBox1;
  QLineEdit* eFileType;
  QPushButton* Button2;
  QPushButton* stop;
  QPushButton* Button1;
  QLabel* Label1;
  QLineEdit* EditS;
  QLineEdit* EditG;
  QLineEdit* EditH;
  QLineEdit* editSpace;
  QCheckBox* cbPath;
  QCheckBox* cbSpace;
  QCheckBox* cbSize;
  QPlainTextEdit* Memo1;
  QFrame* Panel4;
  QFrame* Panel3;
  QWidget* Panel2;
  PathBox* PathBox1;  // "位置"
  DirectoryListBox* DirectoryListBox1;
  QSplitter* Splitter1;
  QTabWidget* PageControl1;
  QWidget* TabSheet1;
  LinePane* RichEdit1;
  QWidget* TabSheet2;
  QFileDialog* SaveDialog1;
  /// The banner panel in Panel4; its browser is WebBrowser1, and its document-complete
  /// handler (WebBrowser1DocumentComplete) lives with it.
  Banner* banner;
  /// The preview on TabSheet2; its browser is WebBrowser2.
  WebPreview* preview;
  /// Below the work area: what a run is doing or how it ended, and the folder Start walks.
  StatusLine* statusLine;

  /// The vertical glyph in effect: EditS's text, or editSpace's while cbSpace is checked.
  QString VertLine;
  /// Set by Stop, cleared by Start; the walk polls it.
  int StopRequested = 0;

  /// Replaces the message boxes and the save dialog (tests). The window does not own them.
  void SetPrompts(UserPrompts* prompts);
  /// How often, at most, a run lets the window handle its events (25 ms by default).
  void SetYieldInterval(std::chrono::milliseconds interval);
  /// True while a run is in progress.
  bool Running() const { return running_; }

  // lister::RunOptions, read by the run at the moment of use.
  std::string VerticalGlyph() const override;
  std::string SpaceGlyph() const override;
  std::string BranchGlyph() const override;
  std::string HorizontalGlyph() const override;
  std::string FileMask() const override;
  bool HideFiles() const override;
  bool SpacesForFolderLines() const override;
  bool ShowSize() const override;

 public slots:
  void FormCreate();
  void Button2Click();
  void stopClick();
  void Button1Click();
  void DriveComboBox1Change();
  void cbSpaceClick();
  void EditSExit();
  void EditGExit();
  void EditHExit();
  void editSpaceExit();
  void TabSheet2Show();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildToolArea();
  void BuildWorkArea();
  void SetTabOrder();
  void Connect();
  void ShowStartFolder();
  void Start();
  void PumpEvents();
  void ShowMessage(const std::string& text);
  std::string CannotCreateInDataFolder(const char* name) const;
  /// This window's own copy of its latest run's tree document, beside tree.xml.
  std::string OwnDocumentName() const;
  void SetVertLine(const QString& text);
  void BuildShortcuts();
  void NameControls();
  void StartFromKeyboard(QLineEdit* edit);
  void ShowChosenFolder();
  /// Makes `folder` the chosen one, as a double click in the folder list does.
  void ChooseFolder(const QString& folder);

  const std::optional<std::string> dataFolder_;
  // The data folder held open from the start, which every run writes into; why not, when not.
  std::optional<platform::PinnedFolder> pinned_;
  // The window's own copy of its last document goes with the process, an interrupt included.
  std::optional<platform::ScopedRemoval> ownDocumentRemoval_;
  std::string noDataFolder_;
  const int instance_;  // tells this process's windows apart
  std::unique_ptr<UserPrompts> ownPrompts_;
  UserPrompts* prompts_;
  PaneSink pane_;
  lister::YieldThrottle throttle_;
  bool running_ = false;
  bool saveFolderChosen_ = false;  // a save chose the dialog's folder
  lister::RunProgress progress_;
  QShortcut* stopKey_ = nullptr;
  // The glyph texts and the mask as a run reads them, kept in step with their edits (and
  // VertLine) so that a run does not convert them again for every line.
  struct TextOptions {
    std::string vertical, space, branch, horizontal, mask;
  } texts_;
};
