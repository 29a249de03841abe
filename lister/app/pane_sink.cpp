#include "lister/app/pane_sink.h"

#include <QPlainTextEdit>
#include <QTextBlock>

void PaneSink::Line(std::string_view line) {
  if (havePending_) pending_ += '\n';
  pending_.append(line);
  havePending_ = true;
}

void PaneSink::Flush() {
  if (!havePending_) return;
  pane_->appendPlainText(
      QString::fromUtf8(pending_.data(), static_cast<qsizetype>(pending_.size())));
  pending_.clear();
  havePending_ = false;
}

std::string PaneBytes(const QPlainTextEdit& pane) {
  const QTextDocument* document = pane.document();
  std::string out;
  if (document->isEmpty()) return out;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    out += block.text().toStdString();
    out += "\r\n";
  }
  return out;
}
