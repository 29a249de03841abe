// The window's run control: start, stop, save, the data folder's messages, and closing.
#include "lister/app/tfmain.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <new>

#include "lister/app/app_icon.h"
#include "lister/app/directory_list_box.h"
#include "lister/app/drive_combo_box.h"
#include "lister/app/path_box.h"
#include "lister/app/reader_wait_box.h"
#include "lister/app/status_line.h"
#include "lister/app/user_prompts.h"
#include "lister/core/caption.h"
#include "lister/core/default_glyphs.h"
#include "lister/core/document_file.h"
#include "lister/core/messages.h"
#include "lister/core/tree_run.h"
#include "lister/page/stylesheet.h"
#include "lister/pane/line_pane.h"
#include "lister/pane/pane_find.h"
#include "lister/web/banner.h"
#include "lister/web/web_preview.h"
#include "platform/error.h"
#include "platform/file_writer.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/reader_wait.h"
#include "platform/text.h"
#include "platform/volumes.h"

namespace {
constexpr const char* kOutOfMemory = "内存不足";
}  // namespace

TFMain::~TFMain() {
  if (pinned_) pinned_->Remove(OwnDocumentName());
}

std::string TFMain::OwnDocumentName() const {
  return ".tree-" + std::to_string(QCoreApplication::applicationPid()) + "-" +
         std::to_string(instance_) + ".xml";
}

void TFMain::ShowChosenFolder() {
  statusLine->ShowRoot(DirectoryListBox1->Directory());
  PathBox1->ShowFolder(
      QString::fromStdString(platform::DisplayText(DirectoryListBox1->Directory())));
}

void TFMain::ChooseFolder(const QString& folder) {
  DirectoryListBox1->SetDirectory(QFile::encodeName(folder).toStdString());
}

// A folder dragged from a file manager is chosen as one typed in the path box.
static QString DroppedFolder(const QMimeData* data) {
  if (!data || !data->hasUrls() || data->urls().size() != 1) return {};
  const QUrl url = data->urls().first();
  if (!url.isLocalFile() || !QFileInfo(url.toLocalFile()).isDir()) return {};
  return QDir::cleanPath(QFileInfo(url.toLocalFile()).absoluteFilePath());
}

void TFMain::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedFolder(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TFMain::dropEvent(QDropEvent* event) {
  const QString folder = DroppedFolder(event->mimeData());
  if (folder.isEmpty()) return;
  event->acceptProposedAction();
  ChooseFolder(folder);
}

void TFMain::ShowStartFolder() {
  DriveComboBox1->SetVolumes(platform::ListVolumes());
  std::string start = "/";
  try {
    start = platform::CurrentFolder();
  } catch (const platform::SystemError&) {
    // The folder the program was started in is gone: show the root instead.
  }
  DirectoryListBox1->SetDirectory(start);
}

void TFMain::SetPrompts(UserPrompts* prompts) { prompts_ = prompts ? prompts : ownPrompts_.get(); }

void TFMain::SetYieldInterval(std::chrono::milliseconds interval) {
  throttle_.SetInterval(interval);
}

void TFMain::FormCreate() {
  SetVertLine(EditS->text());
  banner->StartBanner();
  std::string failure;
  if (dataFolder_) pinned_ = platform::PinnedFolder::Open(*dataFolder_, &noDataFolder_);
  if (pinned_) ownDocumentRemoval_.emplace(platform::Join(pinned_->path(), OwnDocumentName()));
  if (!pinned_) {
    failure = CannotCreateInDataFolder(lister::kStylesheetName);
  } else {
    try {
      lister::EnsureStylesheet(*pinned_);
    } catch (const platform::SystemError& e) {
      failure = lister::CannotCreateFileMessage(e.path(), e.error());
    }
  }
  // Said once the window is up, over it; the preview then shows what it can without a
  // stylesheet.
  if (!failure.empty()) QTimer::singleShot(0, this, [this, failure] { ShowMessage(failure); });
}

std::string TFMain::CannotCreateInDataFolder(const char* name) const {
  if (noDataFolder_.empty()) {
    return lister::CannotCreateFileMessage(name, "no folder for the program's files");
  }
  // The reason names the folder it is about first ("FOLDER: why"), which is where the file
  // would have been; a reason with no folder (no home folder at all) leaves the bare name.
  const std::string marker = std::string(1, platform::kSeparator) + lister::kProgramName + ": ";
  std::size_t end = noDataFolder_.find(marker);
  if (end != std::string::npos) end += marker.size() - 2;
  if (end == std::string::npos && noDataFolder_.front() == platform::kSeparator) {
    end = noDataFolder_.find(": ");
  }
  if (end == std::string::npos) return lister::CannotCreateFileMessage(name, noDataFolder_);
  return lister::CannotCreateFileMessage(platform::Join(noDataFolder_.substr(0, end), name),
                                         noDataFolder_.substr(end + 2));
}

void TFMain::Button2Click() { Start(); }

void TFMain::Start() {
  cbSpaceClick();
  Button2->setEnabled(false);
  running_ = true;
  stopKey_->setEnabled(true);
  RichEdit1->Clear();
  const std::string root = DirectoryListBox1->Directory();
  // A folder that no longer passes the test it passed at start is said to fail as it would have
  // then, and gets no document.
  std::string unsafe = pinned_ ? pinned_->Recheck() : std::string();
  const bool documented = pinned_ && unsafe.empty();
  const auto document =
      documented ? std::optional(lister::TreeDocumentPath(*dataFolder_)) : std::nullopt;
  progress_ = {};
  statusLine->ShowStarted();
  const auto began = std::chrono::steady_clock::now();
  lister::RunSetup setup{*this,         pane_,    [this] { throttle_.Tick(); },
                         StopRequested, document, &progress_};
  setup.whileWaiting = [this] { throttle_.Tick(); };
  if (documented) {
    setup.documentFolder = &*pinned_;
    setup.documentKeptAs = OwnDocumentName();
  }
  lister::RunListing listing;
  bool skipAll = false;
  bool stopAsked = false;
  // The run's time is the walk's own: the box's wait for the user is left out.
  std::chrono::steady_clock::duration asking{};
  QStringList skipped;
  listing.unreadable = [&](const std::string& path, int error) {
    const QString reason = QString::fromStdString(platform::RunErrorText(error));
    const QString shown = QString::fromStdString(platform::DisplayText(path));
    if (!skipAll) {
      pane_.Flush();  // the lines up to the folder in view while the box asks
      const auto asked = std::chrono::steady_clock::now();
      const UnreadableChoice choice = prompts_->AskUnreadableFolder(this, reason, shown);
      asking += std::chrono::steady_clock::now() - asked;
      skipAll = choice == UnreadableChoice::SkipAll;
      stopAsked = choice == UnreadableChoice::Stop;
      if (stopAsked) return lister::UnreadableFolder::Stop;
    }
    skipped << shown + QString::fromUtf8("（") + reason + QString::fromUtf8("）");
    return lister::UnreadableFolder::Skip;
  };
  lister::RunOutcome outcome;
  try {
    outcome = lister::RunTree(root, setup, listing);
  } catch (const std::bad_alloc&) {
    // Unwound: the document's twin is gone and the earlier tree.xml stays whole.
    outcome = {lister::RunOutcome::Status::Abandoned, std::string(kOutOfMemory), {}};
  }
  const auto took = std::chrono::steady_clock::now() - began - asking;
  // The walk's readers freed its folders in their own memory pools, which would stay the
  // process's.
  platform::ReturnFreedMemory();
  pane_.Flush();
  RichEdit1->Refresh();  // the run's last lines in view now, not at the next refresh
  RichEdit1->horizontalScrollBar()->setValue(0);  // the tree's first column, not a line's end
  running_ = false;
  stopKey_->setEnabled(false);
  using End = StatusLine::End;
  const bool abandoned = outcome.status == lister::RunOutcome::Status::Abandoned;
  if (documented && outcome.status == lister::RunOutcome::Status::Done) {
    // The preview shows this window's run, whatever another window has put in tree.xml since.
    preview->SetDocument(platform::Join(*dataFolder_, OwnDocumentName()));
    preview->SetWalkedRoot(root);
  }
  statusLine->ShowEnd(abandoned       ? End::Abandoned
                      : StopRequested ? End::Stopped
                                      : End::Done,
                      progress_, took, outcome.path);
  statusLine->ShowSkipped(skipped);
  if (stopAsked && abandoned) {
    // The box that asked was the failure's message.
  } else if (!outcome.message.empty()) {
    ShowMessage(outcome.message);
  } else if (!document) {
    if (!unsafe.empty()) noDataFolder_ = std::move(unsafe);
    ShowMessage(CannotCreateInDataFolder(lister::kDocumentName));
  }
  Button2->setEnabled(true);
}

void TFMain::PumpEvents() {
  pane_.Flush();
  statusLine->ShowProgress(progress_);
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TFMain::stopClick() { lister::Stop(StopRequested); }

void TFMain::Button1Click() {
  // The dialog opens in the folder Start walks, the one the tree is of, until a save chose one.
  if (!saveFolderChosen_)
    SaveDialog1->setDirectory(QFile::decodeName(DirectoryListBox1->Directory().c_str()));
  const QString name = prompts_->AskSaveFileName(*SaveDialog1);
  if (name.isEmpty()) return;
  pane_.Flush();  // the lines drawn so far, when saving during a run
  const std::string path = QFile::encodeName(name).toStdString();
  platform::ReaderWait wait(path);
  if (!AwaitReader(this, wait)) return;  // a FIFO nobody reads, given up
  try {
    platform::WriteWholeFile(path, RichEdit1->Bytes());
    saveFolderChosen_ = true;
    statusLine->ShowSaved(name);
  } catch (const platform::SystemError& e) {
    ShowMessage(lister::CannotCreateFileMessage(path, e.error()));
  }
}

void TFMain::DriveComboBox1Change() { DirectoryListBox1->SetDrive(DriveComboBox1->Drive()); }

void TFMain::TabSheet2Show() { preview->ShowPreview(); }

void TFMain::ShowMessage(const std::string& text) {
  prompts_->ShowMessage(this, QString::fromStdString(text));
}

void TFMain::closeEvent(QCloseEvent* event) {
  if (running_) stopClick();  // the run unwinds, writes its document, and the program ends
  QWidget::closeEvent(event);
}
