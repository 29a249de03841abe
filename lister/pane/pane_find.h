#pragma once
// Find in the text pane: searches the pane's own store, case-insensitively, in slices of a few
// milliseconds on the event loop, so that a search through a million lines shows its progress
// and never holds the window up; each match found is selected and scrolled into view.
#include <QBasicTimer>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lister/pane/find_bar.h"
#include "lister/pane/line_pane.h"

class QBoxLayout;

/// The matches of one needle in a store of lines: case-insensitive for ASCII letters bytewise,
/// and for other letters with case through Qt's folding, line by line.
class PaneMatcher {
 public:
  struct Match {
    std::uint32_t line;
    std::uint32_t byte;
    std::uint32_t length;
  };
  explicit PaneMatcher(const QString& needle);
  /// Appends the matches within `line` (its bytes as UTF-8) to `out`.
  void Scan(std::uint32_t index, std::string_view line, std::vector<Match>& out);

 private:
  std::string folded_;  // the needle, ASCII letters lowered
  QString needle_;
  bool simple_;  // no letter beyond ASCII has a case in the needle: bytes suffice
  std::string buffer_;
};

class PaneFind : public QObject, public FindTarget {
  Q_OBJECT

 public:
  /// Adds a find bar searching `pane` to `layout`, below the pane, and 查找 to the pane's menu.
  PaneFind(LinePane* pane, QWidget* tab, QBoxLayout* layout);

  FindBar* Bar() const { return bar_; }

  void Find(const QString& text, bool backward) override;
  void Stop() override;
  QWidget* Searched() const override;

 protected:
  void timerEvent(QTimerEvent* event) override;

 private:
  bool Stale(const QString& text) const;
  void Restart(const QString& text);
  void Step();
  void Select(bool backward);
  void Report();

  LinePane* pane_;
  FindBar* bar_;
  QBasicTimer slice_;
  QString text_;
  std::unique_ptr<PaneMatcher> matcher_;
  std::vector<PaneMatcher::Match> matches_;
  std::size_t scanned_ = 0;      // lines searched so far
  std::size_t lineCount_ = 0;    // of the store searched
  std::size_t storedBytes_ = 0;  // of the store searched: an edit changes it
  int active_ = -1;
  LinePane::Position origin_;  // where the match last chosen starts
  bool hasOrigin_ = false;
  bool pending_ = false;  // go to a match once the search is through
  bool pendingBackward_ = false;
};
