// Where the engine's time goes when it loads one page file: the page's own navigation marks
// (response end, DOM interactive, DOMContentLoaded, load event start and end), the first frame
// drawn after the load and the count of elements, taken in a fresh engine without the program's
// scripts. Compare variants of one page within one run: the machine's load moves the figures.
//
//     page_load_bench PAGE.html [PAGE.html ...]
//
// Prints one line per page: "page: FILE bytes=.. response_end_ms=.. interactive_ms=..
// content_loaded_ms=.. load_start_ms=.. load_end_ms=.. painted_ms=.. elements=..". Needs a
// display (xvfb-run).
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <cstdio>
#include <functional>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: page_load_bench PAGE.html [PAGE.html ...]\n");
    return 2;
  }
  QApplication app(argc, argv);
  const QStringList files = app.arguments().mid(1);
  int next = 0;
  QWebEngineView* view = nullptr;
  QElapsedTimer clock;
  std::function<void()> loadNext = [&] {
    if (next == files.size()) {
      delete view;
      view = nullptr;
      app.quit();
      return;
    }
    delete view;
    view = new QWebEngineView;
    view->resize(1000, 700);
    view->show();
    const QString file = files[next++];
    QObject::connect(view, &QWebEngineView::loadFinished, view, [&, file](bool ok) {
      const double finished = clock.nsecsElapsed() / 1e6;
      // The marks are relative to the navigation's start, which the engine takes itself; they
      // are read after two frames, so the last one follows the first paint of the whole page.
      view->page()->runJavaScript(
          "window.__marks = null; requestAnimationFrame(function () {"
          " requestAnimationFrame(function () { var t = performance.timing,"
          " s = t.navigationStart; window.__marks = [t.responseEnd - s, t.domInteractive - s,"
          " t.domContentLoadedEventEnd - s, t.loadEventStart - s, t.loadEventEnd - s,"
          " performance.now(), document.getElementsByTagName('*').length]; }); });");
      auto* poll = new QTimer(view);
      QObject::connect(poll, &QTimer::timeout, view, [&, poll, file, ok, finished] {
        view->page()->runJavaScript(
            "window.__marks", [&, poll, file, ok, finished](const QVariant& answer) {
              const QVariantList m = answer.toList();
              if (m.size() != 7 || !poll->isActive()) return;
              poll->stop();
              std::printf(
                  "page: %s ok=%d bytes=%lld response_end_ms=%.0f interactive_ms=%.0f "
                  "content_loaded_ms=%.0f load_start_ms=%.0f load_end_ms=%.0f painted_ms=%.0f "
                  "finished_signal_ms=%.0f elements=%d\n",
                  qPrintable(file), ok ? 1 : 0, static_cast<long long>(QFileInfo(file).size()),
                  m[0].toDouble(), m[1].toDouble(), m[2].toDouble(), m[3].toDouble(),
                  m[4].toDouble(), m[5].toDouble(), finished, m[6].toInt());
              std::fflush(stdout);
              QTimer::singleShot(0, loadNext);
            });
      });
      poll->start(50);
    });
    clock.start();
    view->load(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
  };
  QTimer::singleShot(500, loadNext);
  return app.exec();
}
