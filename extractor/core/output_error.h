#pragma once
// A name list that could not be written whole.
#include <string>

#include "platform/error.h"

namespace extractor {

class OutputError : public platform::SystemError {
 public:
  enum class Stage {
    Create,  // the file could not be created or truncated: nothing was written
    Write,   // a write or the final flush failed: the file holds part of the list at most
  };

  OutputError(Stage stage, const platform::SystemError& cause);
  Stage stage() const { return stage_; }

 private:
  Stage stage_;
};

/// The message the dialog shows instead of its completion message: names the file (in its
/// display form) and gives the system's reason.
std::string FailureText(const OutputError& error);

}  // namespace extractor
