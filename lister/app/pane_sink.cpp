#include "lister/app/pane_sink.h"

#include "lister/app/line_pane.h"

void PaneSink::Line(std::string_view line) { pending_.Append(line); }

void PaneSink::Flush() {
  if (pending_.Count() == 0) return;
  pane_->AppendLines(pending_);
  pending_.Clear();
}
