/*
 * Finds a needle in the pane's line store a slice at a time on the event loop. Find restarts the
 * scan whenever the needle, the line count or the stored bytes changed; Step then scans lines for
 * up to kSlice per timer tick, and PaneMatcher appends each line's matches in line and byte order.
 * A Find that arrives mid-scan is held in pending_ and answered once the last line is done;
 * otherwise Select moves to the next or previous match, wrapping round, and puts the pane's caret
 * on it. Report shows the match number and the count on the bar.
 */
#include "lister/pane/pane_find.h"

#include <QBoxLayout>
#include <QTimerEvent>
#include <algorithm>
#include <chrono>

#include "lister/pane/line_pane.h"

namespace {

// How long one slice of a search may hold the event loop.
constexpr auto kSlice = std::chrono::milliseconds(15);

// Lowers ASCII letters only: bytes 0x80 and up pass unchanged, so UTF-8 sequences stay intact and
// byte offsets keep their meaning.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// True when a character beyond ASCII has another case form, as "é" has but "-" and "中" have not;
// bytewise lowering would then miss matches.
bool HasCaseBeyondAscii(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) {
    return c.unicode() >= 0x80 && (c.toLower() != c || c.toUpper() != c);
  });
}

}  // namespace

// simple_ picks Scan's path; folded_ is the needle's UTF-8 with ASCII letters lowered, so "Ab"
// becomes "ab".
PaneMatcher::PaneMatcher(const QString& needle)
    : needle_(needle), simple_(!HasCaseBeyondAscii(needle)) {
  const QByteArray bytes = needle.toUtf8();
  folded_.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  std::transform(folded_.begin(), folded_.end(), folded_.begin(), Lower);
}

void PaneMatcher::Scan(std::uint32_t index, std::string_view line, std::vector<Match>& out) {
  // An empty needle finds nothing; on the byte path a line shorter than the needle, such as 3
  // bytes against a 4-byte needle, cannot hold it.
  if (folded_.empty() || line.size() < (simple_ ? folded_.size() : 1)) return;
  if (!simple_) {
    // Letters whose case folding Qt knows: the line as text, positions back in bytes.
    const QString text = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    // Each search resumes after the previous match, so matches never overlap: "aa" in "aaa" is
    // found once, at 0.
    for (qsizetype at = text.indexOf(needle_, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(needle_, at + needle_.size(), Qt::CaseInsensitive)) {
      // Qt's positions count UTF-16 units, so the prefix and the matched text are encoded again to
      // give the byte offset and the byte length of the line's own text.
      const auto byte = static_cast<std::uint32_t>(text.left(at).toUtf8().size());
      const auto length = static_cast<std::uint32_t>(text.mid(at, needle_.size()).toUtf8().size());
      out.push_back({index, byte, length});
    }
    return;
  }
  // Lowering keeps every byte in place, so an offset found in buffer_ is the same offset in
  // `line`; buffer_ keeps its capacity from one line to the next.
  buffer_.resize(line.size());
  std::transform(line.begin(), line.end(), buffer_.begin(), Lower);
  const auto length = static_cast<std::uint32_t>(folded_.size());
  for (std::size_t at = buffer_.find(folded_); at != std::string::npos;
       at = buffer_.find(folded_, at + folded_.size())) {
    out.push_back({index, static_cast<std::uint32_t>(at), length});
  }
}

PaneFind::PaneFind(LinePane* pane, QWidget* tab, QBoxLayout* layout)
    : QObject(pane), pane_(pane), bar_(new FindBar(this, tab)) {
  layout->addWidget(bar_);
  pane->addAction(bar_->FindAction());
}

QWidget* PaneFind::Searched() const { return pane_; }

// Comparing both the line count and the stored bytes notices an edit that leaves the count
// unchanged, since Replace stores its lines anew.
bool PaneFind::Stale(const QString& text) const {
  const PaneLines& lines = pane_->Lines();
  return !matcher_ || text != text_ || lines.Count() != lineCount_ ||
         lines.StoredBytes() != storedBytes_;
}

void PaneFind::Find(const QString& text, bool backward) {
  // Restart already runs one slice, so a short text is searched through before the check below.
  if (Stale(text)) Restart(text);
  if (slice_.isActive()) {
    pending_ = true;  // the match is chosen once every line has been searched
    pendingBackward_ = backward;
    return;
  }
  Select(backward);
}

void PaneFind::Stop() {
  slice_.stop();
  hasOrigin_ = false;
  matcher_.reset();
  matches_.clear();
  pending_ = false;
}

void PaneFind::Restart(const QString& text) {
  const PaneLines& lines = pane_->Lines();
  text_ = text;
  matcher_ = std::make_unique<PaneMatcher>(text);
  matches_.clear();
  scanned_ = 0;
  lineCount_ = lines.Count();
  storedBytes_ = lines.StoredBytes();
  active_ = -1;
  Step();
  // A zero interval fires on each pass of the event loop, letting input and painting run between
  // slices.
  if (scanned_ < lineCount_) slice_.start(0, this);
}

void PaneFind::timerEvent(QTimerEvent* event) {
  if (event->timerId() != slice_.timerId()) return QObject::timerEvent(event);
  if (Stale(text_)) {
    Restart(text_);  // the pane changed under the search
    return;
  }
  Step();
  if (scanned_ < lineCount_) return;
  slice_.stop();
  if (std::exchange(pending_, false)) {
    Select(pendingBackward_);
  } else {
    Report();
  }
}

void PaneFind::Step() {
  const PaneLines& lines = pane_->Lines();
  const auto until = std::chrono::steady_clock::now() + kSlice;
  std::string line;
  while (scanned_ < lineCount_) {
    // Checking the clock costs more than a line: look every so many lines.
    const std::size_t stop = std::min(lineCount_, scanned_ + 4096);
    for (; scanned_ < stop; ++scanned_) {
      const auto pieces = lines.Pieces(scanned_);
      // A line with no shared head is scanned in place; otherwise its two pieces are joined in
      // `line`, reused for every line.
      if (pieces[0].empty()) {
        matcher_->Scan(static_cast<std::uint32_t>(scanned_), pieces[1], matches_);
      } else {
        line.assign(pieces[0]).append(pieces[1]);
        matcher_->Scan(static_cast<std::uint32_t>(scanned_), line, matches_);
      }
    }
    if (std::chrono::steady_clock::now() >= until) break;
  }
  if (scanned_ < lineCount_) {
    // For example, 250000 of 1000000 lines scanned shows 25.
    bar_->ShowProgress(static_cast<int>(scanned_ * 100 / std::max<std::size_t>(lineCount_, 1)));
  }
}

void PaneFind::Select(bool backward) {
  if (matches_.empty()) {
    active_ = -1;
    return Report();
  }
  const int count = static_cast<int>(matches_.size());
  if (active_ >= 0) {
    // With a match already chosen, step by one and wrap round: with 5 matches, backward from 0
    // gives (0 + 4) % 5 = 4.
    active_ = (active_ + (backward ? count - 1 : 1)) % count;
  } else {
    // The first match from the last one chosen, or from the caret (before it, backward),
    // wrapping round: typing on finds the longer text where the shorter one was.
    const LinePane::Position caret = hasOrigin_ ? origin_ : pane_->Caret();
    const auto after = std::lower_bound(matches_.begin(), matches_.end(), caret,
                                        [](const PaneMatcher::Match& m, const auto& p) {
                                          return LinePane::Position{m.line, m.byte} < p;
                                        });
    // lower_bound relies on matches_ being sorted by line, then byte, as the scan makes it; with 3
    // matches all before the caret, index is 3, forward gives 0 and backward 2.
    const int index = static_cast<int>(after - matches_.begin());
    active_ = backward ? (index + count - 1) % count : index % count;
  }
  const PaneMatcher::Match& m = matches_[static_cast<std::size_t>(active_)];
  // Restart resets active_ but leaves origin_, so the next, longer needle is looked for from here;
  // only Stop forgets it.
  origin_ = {m.line, m.byte};
  hasOrigin_ = true;
  pane_->SetCaret({m.line, m.byte});
  pane_->SetCaret({m.line, m.byte + m.length}, true);
  Report();
}

// The number shown is 1-based, 0 when no match is chosen.
void PaneFind::Report() { bar_->ShowResult(active_ + 1, static_cast<int>(matches_.size())); }
