/*
 * Builds the status texts and keeps the whole left and right texts in state_ and root_. Every
 * change and every resize goes through Elide, which shortens each text in the middle to its
 * label's width while the tooltip and the accessible name keep the whole text. ShowProgress
 * throttles itself with shown_, and ShowStarted resets shown_, so the first progress after a start
 * waits a full interval unless it is asked for now.
 */
#include "lister/app/status_line.h"

#include <QHBoxLayout>
#include <QLabel>

#include "platform/text.h"

namespace {

QString Path(const std::string& path) {
  return QString::fromStdString(platform::DisplayText(path));
}

QString Counts(const lister::RunProgress& progress) {
  // The counts are converted to qulonglong for arg.
  return QString::fromUtf8("%1 个文件夹，%2 个文件")
      .arg(static_cast<qulonglong>(progress.folders))
      .arg(static_cast<qulonglong>(progress.files));
}

}  // namespace

StatusLine::StatusLine(QWidget* parent)
    : QFrame(parent), stateLabel_(new QLabel(this)), rootLabel_(new QLabel(this)) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 0, 4, 0);
  row->setSpacing(12);
  // Stretch 3 to 2: the state gets three fifths of the spare width.
  row->addWidget(stateLabel_, 3);
  row->addWidget(rootLabel_, 2);
  for (QLabel* label : {stateLabel_, rootLabel_}) {
    label->setMinimumWidth(40);
    // Ignored lets a label shrink below its text's width, so a long text is elided instead of
    // widening the window.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setTextFormat(Qt::PlainText);
  }
  rootLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  setAccessibleName(QString::fromUtf8("状态"));
  SetState(QString::fromUtf8("就绪"));
}

void StatusLine::ShowRoot(const std::string& root) {
  root_ = QString::fromUtf8("开始将列出：") + Path(root);
  Elide();
}

void StatusLine::ShowStarted() {
  shown_ = std::chrono::steady_clock::now();
  SetState(QString::fromUtf8("正在列出：") + Counts({}));
}

void StatusLine::ShowProgress(const lister::RunProgress& progress, bool now) {
  const auto time = std::chrono::steady_clock::now();
  // For example, with the last text shown at 0 ms, a call at 40 ms is dropped and a call at 120 ms
  // is shown.
  if (!now && time - shown_ < kUpdateInterval) return;
  shown_ = time;
  SetState(QString::fromUtf8("正在列出：") + Counts(progress) + QString::fromUtf8("，正在读取 ") +
           Path(progress.folder));
}

void StatusLine::ShowEnd(End end, const lister::RunProgress& progress,
                         std::chrono::duration<double> took, const std::string& where) {
  // Indexed by End, so this order must follow Done, Stopped, Abandoned.
  const char* const heads[] = {"完成：", "已停止：", "已中止："};
  QString text = QString::fromUtf8(heads[static_cast<int>(end)]) + Counts(progress);
  if (progress.skipped > 0) {
    text += QString::fromUtf8("，跳过 %1 个文件夹").arg(static_cast<qulonglong>(progress.skipped));
  }
  // One decimal: 2.36 s is shown as 2.4.
  text += QString::fromUtf8("，用时 %1 秒").arg(took.count(), 0, 'f', 1);
  // A failed folder is named only for an abandoned run.
  if (end == End::Abandoned && !where.empty()) {
    text += QString::fromUtf8("（无法进入 ") + Path(where) + QString::fromUtf8("）");
  }
  SetState(text);
}

void StatusLine::ShowSkipped(const QStringList& folders) {
  // An empty list clears the tooltip.
  if (folders.isEmpty()) return setToolTip({});
  // A tooltip guesses its format: made rich text on purpose, with every name escaped, so that
  // a name is always shown as it is.
  QString text = QString::fromUtf8("跳过的文件夹：");
  for (const QString& folder : folders) text += "<br>" + folder.toHtmlEscaped();
  setToolTip("<p style=\"white-space:pre\">" + text + "</p>");
}

void StatusLine::ShowNotAFolder(const QString& typed) {
  SetState(QString::fromUtf8("不是文件夹：") + typed);
}

void StatusLine::ShowSaved(const QString& path) { SetState(QString::fromUtf8("已保存到 ") + path); }

void StatusLine::SetState(QString text) {
  state_ = std::move(text);
  Elide();
}

void StatusLine::Elide() {
  const auto fit = [](QLabel* label, const QString& text) {
    // Middle elision keeps both the start and the end of a path visible.
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideMiddle, label->width()));
    // A tooltip that looks like markup is read as markup: this one is said to be, escaped.
    label->setToolTip("<p style=\"white-space:pre\">" + text.toHtmlEscaped() + "</p>");
    // Screen readers get the whole text, not the elided one.
    label->setAccessibleName(text);
  };
  fit(stateLabel_, state_);
  fit(rootLabel_, root_);
}

void StatusLine::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  // A new width needs the texts fitted again.
  Elide();
}
