/*
 * Drives the real window through one timed run and reports a single line of measurements. Begin
 * schedules Press on the event loop. Press selects the root, starts a 2 ms timer whose Tick tracks
 * the longest gap between timer events, optionally starts a thread that queues a Stop click, then
 * clicks Start, which blocks until the run ends. Meanwhile eventFilter counts paints on the text
 * pane's viewport. Afterwards Press reads resident memory before and after trimming the heap and
 * hands the line to report.
 */
#include "tests/support/timed_run.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <fstream>
#include <sstream>
#include <thread>

#include "lister/app/directory_list_box.h"
#include "lister/app/tfmain.h"
#include "lister/pane/line_pane.h"

std::optional<TimedRun::Settings> TimedRun::FromEnvironment() {
  const char* root = std::getenv("RAMIVUE_TIMED_RUN");
  if (!root || !*root) return std::nullopt;
  Settings settings{root, std::nullopt};
  if (const char* stop = std::getenv("RAMIVUE_TIMED_STOP_MS"); stop && *stop) {
    // strtol gives 0 for text that is no number, so such a value asks for Stop with no delay.
    settings.stop = std::chrono::milliseconds(std::strtol(stop, nullptr, 10));
  }
  return settings;
}

TimedRun::TimedRun(TFMain& window, Settings settings,
                   std::function<void(const std::string&)> report)
    : window_(window),
      viewport_(window.RichEdit1->viewport()),
      settings_(std::move(settings)),
      report_(std::move(report)) {
  // viewport_ is a QPointer, so it becomes null if the viewport is destroyed first and the
  // destructor then skips removing the filter.
  viewport_->installEventFilter(this);
}

// The window may be gone first (it closes when the run has reported).
TimedRun::~TimedRun() {
  if (viewport_) viewport_->removeEventFilter(this);
}

void TimedRun::Begin() {
  // Queued, so the press comes once the window is up and its first events are done.
  QTimer::singleShot(std::chrono::milliseconds(2000), this, &TimedRun::Press);
}

void TimedRun::Press() {
  const Clock::time_point choosing = Clock::now();
  window_.DirectoryListBox1->SetDirectory(settings_.root);
  const double chooseMs = Ms(Clock::now() - choosing);
  const long rssBefore = ResidentKiB();
  std::thread asker;
  QTimer ticker;  // fires as often as the window lets events through
  ticker.setInterval(std::chrono::milliseconds(2));
  connect(&ticker, &QTimer::timeout, this, &TimedRun::Tick);
  const Clock::time_point start = Clock::now();
  // The first gap is measured from Start to the first tick.
  lastTick_ = start;
  ticker.start();
  if (settings_.stop) {
    asker = std::thread([this, delay = *settings_.stop] {
      std::this_thread::sleep_for(delay);
      // Stored as a raw tick count in an atomic, because this thread writes it while the main
      // thread reads it afterwards.
      stopAskedAt_ = Clock::now().time_since_epoch().count();
      QMetaObject::invokeMethod(
          &window_, [this] { window_.stopClick(); }, Qt::QueuedConnection);
    });
  }
  running_ = true;
  window_.Button2->click();  // returns when the run has ended
  running_ = false;
  const Clock::time_point end = Clock::now();
  ticker.stop();
  if (asker.joinable()) asker.join();
  // The gap from the last tick to the run's end is counted too, so a stall at the very end is not
  // missed.
  longestGap_ = std::max(longestGap_, end - lastTick_);
  double stopMs = -1;
  const Clock::time_point asked{Clock::duration(stopAskedAt_.load())};
  // When the run ends before the delay, the thread still records its time after end; for example,
  // with stop at 500 ms and a run of 300 ms, asked is later than end and stop_ms stays -1.
  if (settings_.stop && asked <= end) stopMs = Ms(end - asked);  // else the run ended first
  const long rssAfter = ResidentKiB();
#ifdef __GLIBC__
  malloc_trim(0);  // what the run freed goes back, so what stays is what the window keeps
#endif
  const long rssKept = ResidentKiB();
  std::ostringstream line;
  line << "timed-run: run_ms=" << Ms(end - start) << " stop_ms=" << stopMs
       << " lines=" << window_.RichEdit1->LineCount() << " paints=" << paints_
       << " longest_event_gap_ms=" << Ms(longestGap_) << " choose_ms=" << chooseMs
       << " rss_before_kib=" << rssBefore << " rss_after_kib=" << rssAfter
       << " rss_kept_kib=" << rssKept << " text_bytes=" << TextBytes(window_.RichEdit1->Lines());
  report_(line.str());
}

void TimedRun::Tick() {
  const Clock::time_point now = Clock::now();
  longestGap_ = std::max(longestGap_, now - lastTick_);
  lastTick_ = now;
}

bool TimedRun::eventFilter(QObject* watched, QEvent* event) {
  if (running_ && event->type() == QEvent::Paint) ++paints_;
  // The event is always passed on, so counting never swallows a paint.
  return QObject::eventFilter(watched, event);
}

std::size_t TimedRun::TextBytes(const PaneLines& lines) {
  std::size_t bytes = 0;
  // Sums Length of each line; lines of 3 and 5 give 8.
  for (std::size_t i = 0; i < lines.Count(); ++i) bytes += lines.Length(i);
  return bytes;
}

long TimedRun::ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string word;
  // Reads whitespace-separated words up to "VmRSS:" and takes the number after it, leaving the kB
  // unit unread; gives -1 when the file or the field is missing.
  while (status >> word) {
    if (word == "VmRSS:") {
      long kib = -1;
      status >> kib;
      return kib;
    }
  }
  return -1;
}

double TimedRun::Ms(Clock::duration d) {
  // For example, 1500 microseconds gives 1.5.
  return std::chrono::duration<double, std::milli>(d).count();
}
