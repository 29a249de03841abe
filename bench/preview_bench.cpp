// Times the "网页" tab's preview of a data folder's tree.xml in the real engine, as the window
// shows it: from the tab's ShowPreview to the page's first rows drawn and to the page fully
// loaded, and the longest time the event loop let nothing through meanwhile.
//
//     preview_bench DATA_FOLDER [--screenshot FILE.png] [--find NAME]
//
// Prints one line: "preview: load_started_ms=.. first_rows_ms=.. loaded_ms=..
// longest_event_gap_ms=.. items=.. peak_rss_mib=.. end_shows_last_row=0|1" (after one press of
// End, is the last row in view); with --find, then "preview_find: ms=.. count=.." (from typing
// NAME into the find bar and Enter to the match count shown). Needs a display
// (bench/preview_run starts Xvfb).
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lister/page/stylesheet.h"
#include "lister/pane/find_bar.h"
#include "lister/web/app_scheme.h"
#include "lister/web/web_preview.h"

namespace {

// The longest stretch between two turns of the event loop: a timer that should fire every
// millisecond notes how late it is.
class GapMeter : public QObject {
 public:
  GapMeter() {
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
      if (since_.isValid()) {
        const double gap = since_.nsecsElapsed() / 1e6;
        longest_ = std::max(longest_, gap);
        if (gap > 50 && std::getenv("PREVIEW_BENCH_GAPS")) {
          std::fprintf(stderr, "gap %.0f ms ending at %.0f ms\n", gap, clock_.nsecsElapsed() / 1e6);
        }
      }
      since_.start();
    });
    timer_.start(1);
    clock_.start();
  }
  double longest() const { return longest_; }

 private:
  QTimer timer_;
  QElapsedTimer since_, clock_;
  double longest_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: preview_bench DATA_FOLDER [--screenshot FILE.png]\n");
    return 2;
  }
  const std::string folder = argv[1];
  QString screenshot, findName;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--screenshot") screenshot = argv[i + 1];
    if (option == "--find") findName = QString::fromUtf8(argv[i + 1]);
  }
  RegisterAppScheme();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  lister::EnsureStylesheet(folder);

  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  WebPreview preview(folder, &window);
  FindBar* find = nullptr;
  QElapsedTimer findClock;
  QTimer findPoll;
  layout->addWidget(preview.WebBrowser2());
  find = preview.AddFindBar(&window, layout);
  QObject::connect(&findPoll, &QTimer::timeout, [&] {
    const QString count = find->CountText();
    const bool answered = count.contains('/') && !count.startsWith("0/");
    if (!answered && findClock.elapsed() < 60000) return;
    findPoll.stop();
    std::printf("preview_find: ms=%.0f count=%s\n",
                answered ? findClock.nsecsElapsed() / 1e6 : -1.0, qPrintable(count));
    std::fflush(stdout);
    app.quit();
  });
  window.resize(1000, 700);
  window.show();

  QElapsedTimer clock;
  double loadStarted = -1, firstRows = -1, loaded = -1;
  std::unique_ptr<GapMeter> gaps;
  QWebEngineView* view = preview.WebBrowser2();
  QObject::connect(view, &QWebEngineView::loadStarted, [&] {
    if (loadStarted < 0) loadStarted = clock.nsecsElapsed() / 1e6;
    if (std::getenv("PREVIEW_BENCH_GAPS")) std::fprintf(stderr, "load started %.0f\n", loadStarted);
  });
  // First rows drawn: an item is in the document and a frame has been drawn since.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (loadStarted < 0 || firstRows >= 0 || std::getenv("PREVIEW_BENCH_NO_POLL")) return;
    view->page()->runJavaScript(
        "(function () { if (!window.__seen && document.querySelector('.clsItem')) {"
        " window.__seen = 1; requestAnimationFrame(function () {"
        " requestAnimationFrame(function () { window.__drawn = 1; }); }); }"
        " return !!window.__drawn; })()",
        [&](const QVariant& drawn) {
          if (drawn.toBool() && firstRows < 0) firstRows = clock.nsecsElapsed() / 1e6;
        });
  });
  QObject::connect(&preview, &WebPreview::previewShown, [&] {
    loaded = clock.nsecsElapsed() / 1e6;
    QTimer::singleShot(500, [&] {
      // One press of End, as the user gives it; then: is the last row in view?
      QWidget* keys = view->focusProxy() ? view->focusProxy() : view;
      keys->setFocus();
      QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_End, Qt::NoModifier);
      QApplication::sendEvent(keys, &press);
      QApplication::sendEvent(keys, &release);
    });
    QTimer::singleShot(2500, [&] {
      view->page()->runJavaScript(
          "(function () { var rows = document.getElementsByClassName('clsItem');"
          " var r = rows.length ? rows[rows.length - 1].getBoundingClientRect() : null;"
          " return [rows.length, !!r && r.height > 0 && r.top >= 0 &&"
          " r.bottom <= innerHeight + 1, scrollY, innerHeight,"
          " document.documentElement.scrollHeight, r ? r.top : -1]; })()",
          [&](const QVariant& answer) {
            const QVariantList values = answer.toList();
            const int items = values.value(0).toInt();
            const bool endShowsLast = values.value(1).toBool();
            if (std::getenv("PREVIEW_BENCH_GAPS")) {
              std::fprintf(stderr,
                           "end: scrollY %g innerHeight %g scrollHeight %g last row at %g\n",
                           values.value(2).toDouble(), values.value(3).toDouble(),
                           values.value(4).toDouble(), values.value(5).toDouble());
            }
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            std::printf(
                "preview: load_started_ms=%.0f first_rows_ms=%.0f loaded_ms=%.0f "
                "longest_event_gap_ms=%.1f items=%d peak_rss_mib=%.0f end_shows_last_row=%d\n",
                loadStarted, firstRows, loaded, gaps->longest(), items, usage.ru_maxrss / 1024.0,
                endShowsLast ? 1 : 0);
            std::fflush(stdout);
            if (!screenshot.isEmpty()) window.grab().save(screenshot);
            if (findName.isEmpty()) return app.quit();
            // Typed and Enter, as the user gives it; answered once the count shows a match.
            find->Open();
            find->Field()->setText(findName);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            findClock.start();
            QApplication::sendEvent(find->Field(), &enter);
            findPoll.start(5);
          });
    });
  });
  // A page that never comes is a result too, not a wait without end.
  constexpr int kGiveUpMs = 10 * 60 * 1000;
  QTimer::singleShot(kGiveUpMs, [&] {
    std::fprintf(stderr, "preview_bench: no page after %d s\n", kGiveUpMs / 1000);
    std::exit(1);
  });
  // Start once the window is up and the engine idle, as a user switching tabs would.
  QTimer::singleShot(1500, [&] {
    gaps = std::make_unique<GapMeter>();
    clock.start();
    poll.start(20);
    preview.ShowPreview();
  });
  return app.exec();
}
