#pragma once
// A timed run of the real window, for bench/window_run: window_bench opens the window as the
// program does and this drives it, with its settings taken from the environment. Kept with the
// test support, since the window test checks the driver against the same window.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

class PaneLines;
class TFMain;

class TimedRun : public QObject {
  Q_OBJECT

 public:
  using Clock = std::chrono::steady_clock;

  struct Settings {
    std::string root;                               // the folder the run walks
    std::optional<std::chrono::milliseconds> stop;  // ask for Stop this long after Start
  };

  /// The settings given by RAMIVUE_TIMED_RUN=ROOT and, optionally, RAMIVUE_TIMED_STOP_MS=N;
  /// nothing when RAMIVUE_TIMED_RUN is unset or empty.
  static std::optional<Settings> FromEnvironment();

  /// Drives `window` once it is shown: selects the root, presses Start, asks for Stop from
  /// another thread when `settings.stop` is set (as a click reaches a busy window: queued until
  /// the run lets events through), and when the run has ended hands `report` one line:
  ///   "timed-run: run_ms=R stop_ms=S lines=N paints=P longest_event_gap_ms=G choose_ms=C
  ///    rss_before_kib=B rss_after_kib=A rss_kept_kib=K text_bytes=T"
  /// (stop_ms is the time from the Stop request to the run's end, -1 without one; paints
  /// counts repaints of the text pane during the run; longest_event_gap_ms is the longest
  /// time the window let no timer event through, so the longest it could not react; choose_ms
  /// is how long the folder list took to show the root, before Start; B and A are the
  /// resident memory before and after the run, K after the memory the run freed was handed
  /// back to the system; T the bytes of the pane's text).
  TimedRun(TFMain& window, Settings settings, std::function<void(const std::string&)> report);
  ~TimedRun() override;

  /// Starts driving: the press comes from the event loop two seconds after the window was
  /// shown, once the banner's start-up work is done, as a user's first click would.
  void Begin();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Tick();
  void Press();
  static double Ms(Clock::duration d);
  /// The process's resident memory now, in KiB (-1 where it cannot be read).
  static long ResidentKiB();
  /// The bytes of the pane's lines, line ends left out.
  static std::size_t TextBytes(const PaneLines& lines);

  TFMain& window_;
  QPointer<QWidget> viewport_;
  Settings settings_;
  std::function<void(const std::string&)> report_;
  bool running_ = false;
  int paints_ = 0;
  Clock::time_point lastTick_;
  Clock::duration longestGap_{};
  std::atomic<Clock::rep> stopAskedAt_{0};
};
