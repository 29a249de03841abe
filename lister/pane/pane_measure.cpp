#include "lister/pane/pane_measure.h"

#include <algorithm>
#include <optional>

#include "lister/pane/pane_widths.h"

PaneMeasure::PaneMeasure(const QFont& font) : font_(font) {}

PaneMeasure::~PaneMeasure() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void PaneMeasure::Submit() {
  if (noted_.empty()) return;
  {
    std::lock_guard lock(mutex_);
    if (queued_.empty()) {
      queued_.swap(noted_);
    } else {
      queued_.insert(queued_.end(), noted_.begin(), noted_.end());
    }
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  }
  // Each batch has buffers of its own, freed once measured: a run's first batch after a long
  // wait can be large, and the pane keeps nothing of it.
  std::vector<Pieces>().swap(noted_);
  wake_.notify_one();
}

qreal PaneMeasure::Widest() const {
  std::lock_guard lock(mutex_);
  return widest_;
}

bool PaneMeasure::Busy() const {
  std::lock_guard lock(mutex_);
  return measuring_ || !queued_.empty();
}

void PaneMeasure::Wait() {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return !measuring_ && queued_.empty(); });
}

void PaneMeasure::Reset() {
  noted_.clear();
  Wait();
  std::lock_guard lock(mutex_);
  widest_ = 0;
}

void PaneMeasure::Reset(const QFont& font) {
  Reset();
  std::lock_guard lock(mutex_);
  font_ = font;
  fontChanged_ = true;
}

void PaneMeasure::Run() {
  // The font's metrics are made here: a thread has its own font engines.
  std::optional<PaneWidths> widths;
  std::optional<PaneWidths::InTurn> inTurn;
  std::vector<Pieces> batch;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return quit_ || !queued_.empty(); });
    if (quit_) return;
    if (fontChanged_) {
      inTurn.reset();
      widths.emplace(font_);
      inTurn.emplace(*widths);
      fontChanged_ = false;
    }
    batch.swap(queued_);
    measuring_ = true;
    lock.unlock();
    qreal widest = 0;
    for (const Pieces& pieces : batch) widest = std::max(widest, inTurn->Width(pieces));
    std::vector<Pieces>().swap(batch);
    lock.lock();
    widest_ = std::max(widest_, widest);
    measuring_ = false;
    done_.notify_all();
  }
}
