#pragma once
// The widest of the lines a run appends to the pane, measured on a thread of its own, so that
// the window's thread only notes where each line's bytes are. Those bytes are the pane's own;
// they stay where they are until the pane changes otherwise, and before that it waits here.
#include <QFont>
#include <array>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

class PaneMeasure {
 public:
  using Pieces = std::array<std::string_view, 2>;

  explicit PaneMeasure(const QFont& font);
  /// Waits for the lines being measured, then ends the thread.
  ~PaneMeasure();
  PaneMeasure(const PaneMeasure&) = delete;
  PaneMeasure& operator=(const PaneMeasure&) = delete;

  /// Notes the line made of `pieces`; it is measured from the next Submit() on.
  void Add(Pieces pieces) { noted_.push_back(pieces); }
  /// Hands the lines noted to the thread.
  void Submit();
  /// The width of the widest line measured so far (of every line submitted once Wait() has
  /// returned).
  qreal Widest() const;
  /// True while lines submitted are still being measured.
  bool Busy() const;
  /// Returns when every line submitted has been measured: their bytes may change from then on.
  void Wait();
  /// Waits, then forgets every line measured; with a font, measures in it from now on.
  void Reset();
  void Reset(const QFont& font);

 private:
  void Run();

  std::vector<Pieces> noted_;  // the window's thread's alone
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  // Guarded by mutex_:
  std::vector<Pieces> queued_;
  bool measuring_ = false;
  bool quit_ = false;
  QFont font_;
  bool fontChanged_ = true;
  qreal widest_ = 0;
  std::thread thread_;  // started with the first lines
};
