#pragma once
// The text pane as the run's text sink. Lines are gathered and handed to the pane in batches
// (at the run's yield points and at its end), so a run over many files stays quick while the
// pane still visibly grows.
//
// The pane's document breaks a line at U+2028 and U+2029 and takes U+FDD0 and U+FDD1 as frame
// marks, though names may hold them. In the pane each of them stands as a C1 control character
// (which a line never holds: names show control characters as "?"), so every entry keeps one
// line; PaneBytes puts the original back, so Save writes what the command line writes.
#include <QString>
#include <string>

#include "lister/core/line_sink.h"

class QPlainTextEdit;

class PaneSink : public lister::LineSink {
 public:
  explicit PaneSink(QPlainTextEdit* pane) : pane_(pane) {}

  /// Gathers `line` for the next Flush().
  void Line(std::string_view line) override;
  /// Appends the gathered lines to the pane, each as its own line.
  void Flush();

 private:
  QPlainTextEdit* pane_;
  std::string pending_;
  bool havePending_ = false;
};

/// `text` as the pane holds it: U+2028, U+2029, U+FDD0 and U+FDD1 as their stand-ins, and any
/// other C1 control character (only a glyph text could bring one) as "?".
QString PaneText(QString text);

/// The pane's text as Save writes it: every line followed by CR LF, UTF-8, the stand-ins of
/// PaneText as the characters they stand for, nothing for an empty pane.
std::string PaneBytes(const QPlainTextEdit& pane);
