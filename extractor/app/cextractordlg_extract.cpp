// The Extract command of CExtractorDlg.
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>
#include <new>
#include <optional>

#include "extractor/app/cextractordlg.h"
#include "extractor/app/dialog_resources.h"
#include "extractor/app/message_box.h"
#include "extractor/app/reader_wait_box.h"
#include "extractor/app/save_dialog.h"
#include "extractor/app/status_feed.h"
#include "extractor/core/extraction.h"
#include "extractor/core/output_error.h"
#include "platform/reader_wait.h"

namespace {

// Marks the dialog busy for the lifetime of the object.
class Working {
 public:
  // Sets the flag when made and clears it when destroyed, unwinding included, so reject and
  // closeEvent refuse only while an extraction runs.
  explicit Working(bool& flag) : flag_(flag) { flag_ = true; }
  ~Working() { flag_ = false; }
  // Copying is deleted, so no second object can clear the flag early.
  Working(const Working&) = delete;
  Working& operator=(const Working&) = delete;

 private:
  bool& flag_;
};

// The completion message; folders whose files are missing from the list are named after it.
QString DoneText(const extractor::UnlistedFolders& unlisted) {
  QString text = QString::fromUtf8(kDoneText);
  // The unlisted folders follow the done text after a blank line.
  if (!unlisted.empty()) text += QStringLiteral("\n\n") + QString::fromStdString(unlisted.Text());
  return text;
}

}  // namespace

void CExtractorDlg::OnExtract() {
  QTreeWidgetItem* item = m_tree->currentItem();
  // Nothing happens with no selection or with the root selected, since the root stands for no
  // folder.
  if (!item || item == m_tree->topLevelItem(0)) return;
  QThread::msleep(50);
  const extractor::FolderChain folder = ItemFolder(item);
  // The save dialog gets the last listed folder and the selected folder's path to start from.
  if (const std::optional<std::string> output =
          AskOutputFile(this, {m_lastListed, folder.Path()})) {
    platform::ReaderWait wait(*output);
    if (!AwaitReader(this, wait)) return;  // a FIFO nobody reads, given up
    QPushButton* button = m_controls.extract;
    // Disabled for the run; both caught failures fall through to enable it again.
    button->setEnabled(false);
    std::optional<QString> failure;
    try {
      ExtractToFile(folder, *output);
    } catch (const extractor::OutputError& e) {
      // Output errors and lack of memory turn into a warning text; any other exception leaves this
      // method.
      failure = QString::fromStdString(extractor::FailureText(e));
    } catch (const std::bad_alloc&) {
      // Unwound: the list's twin and the empty list made at the start are gone.
      failure = QString::fromUtf8(kOutOfMemoryText);
    }
    button->setEnabled(true);
    if (failure) {
      ShowMessage(this, *failure, QMessageBox::Warning);
    } else {
      ShowMessage(this, DoneText(m_unlisted), QMessageBox::NoIcon);
    }
    // The progress text of the run is cleared once the message has been shown.
    m_status->setText(QString());
  }
  // Reached after a finished run or a cancelled save dialog; the early returns above skip it.
  m_nCount = 0;
}

void CExtractorDlg::ExtractToFile(const extractor::FolderChain& folder,
                                  const std::string& outputPath) {
  // The boxes are read now, so changes made after the dialog opened take effect.
  UpdateData(true);
  const extractor::ExtractOptions options{m_bFullPath, m_bSubfolders, m_bExtension, m_bHidden};
  StatusFeed feed(m_status);
  extractor::ExtractHooks hooks;
  // The hooks hold the feed by reference; it outlives the extraction, which ends inside this
  // function.
  hooks.status = [&feed](std::string_view path) { feed.Show(path); };
  hooks.waiting = [&feed] { feed.Wait(); };
  // Cleared before the run so that DoneText names only this extraction's folders.
  m_unlisted.Clear();
  hooks.unlisted = [this](const std::string& path, int err) { m_unlisted.Add(path, err); };
  // Made after the hooks and destroyed before the feed, so the busy flag covers exactly the
  // extraction and its finishing.
  const Working working(m_bWorking);
  try {
    extractor::Extraction(options, m_nCount, std::move(hooks)).ExtractToFile(folder, outputPath);
  } catch (...) {
    // The feed is finished on failure too before the exception goes on to OnExtract.
    feed.Finish();
    throw;
  }
  feed.Finish();
}
