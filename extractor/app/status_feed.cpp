/*
 * Throttles status updates during an extraction. Show records every path and Wait records nothing,
 * but both repaint and run non-input events at most once per 30 ms. Finish writes the last path
 * that was recorded but not yet shown, which pending_ marks.
 */
#include "extractor/app/status_feed.h"

#include <QCoreApplication>

#include "platform/text.h"

namespace {
constexpr qint64 kRepaintEveryMs = 30;
}  // namespace

void StatusFeed::Show(std::string_view path) {
  last_.assign(path);
  pending_ = true;
  // Within the interval the path is only stored, so a burst of thousands of paths costs one label
  // update.
  if (clock_.isValid() && clock_.elapsed() < kRepaintEveryMs) return;
  Display();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  clock_.start();
}

void StatusFeed::Wait() {
  if (clock_.isValid() && clock_.elapsed() < kRepaintEveryMs) return;
  if (pending_) Display();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  clock_.start();
}

void StatusFeed::Finish() {
  if (pending_) Display();
}

void StatusFeed::Display() {
  status_->setText(QString::fromStdString(platform::DisplayText(last_)));
  pending_ = false;
}
