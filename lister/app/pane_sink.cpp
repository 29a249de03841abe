#include "lister/app/pane_sink.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <array>

namespace {

// The characters the pane's document would not keep in one line, and their stand-ins.
constexpr std::array<std::pair<char16_t, char16_t>, 4> kStandIns = {{
    {u'\u2028', u'\u0098'},
    {u'\u2029', u'\u0099'},
    {u'\uFDD0', u'\u009A'},
    {u'\uFDD1', u'\u009B'},
}};

bool IsC1(char16_t c) { return c >= 0x80 && c <= 0x9F; }

// True when `text` holds a character PaneText changes; the common case costs one scan.
bool NeedsStandIns(const QString& text) {
  for (const QChar ch : text) {
    const char16_t c = ch.unicode();
    if (IsC1(c) || c == u'\u2028' || c == u'\u2029' || c == u'\uFDD0' || c == u'\uFDD1') {
      return true;
    }
  }
  return false;
}

}  // namespace

QString PaneText(QString text) {
  if (!NeedsStandIns(text)) return text;
  for (QChar& ch : text) {
    const char16_t c = ch.unicode();
    if (IsC1(c)) ch = u'?';
    for (const auto& [original, standIn] : kStandIns) {
      if (c == original) ch = standIn;
    }
  }
  return text;
}

void PaneSink::Line(std::string_view line) {
  if (havePending_) pending_ += '\n';
  pending_.append(line);
  havePending_ = true;
}

void PaneSink::Flush() {
  if (!havePending_) return;
  pane_->appendPlainText(
      PaneText(QString::fromUtf8(pending_.data(), static_cast<qsizetype>(pending_.size()))));
  pending_.clear();
  havePending_ = false;
}

std::string PaneBytes(const QPlainTextEdit& pane) {
  const QTextDocument* document = pane.document();
  std::string out;
  if (document->isEmpty()) return out;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    QString text = block.text();
    for (QChar& ch : text) {
      for (const auto& [original, standIn] : kStandIns) {
        if (ch.unicode() == standIn) ch = original;
      }
    }
    out += text.toStdString();
    out += "\r\n";
  }
  return out;
}
