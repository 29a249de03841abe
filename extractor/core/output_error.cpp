/*
 * Wraps a system failure of the name list with the stage it happened at; the dialog message is
 * built from it, and its wording depends on that stage.
 */
#include "extractor/core/output_error.h"

#include "platform/text.h"

namespace extractor {

OutputError::OutputError(Stage stage, const platform::SystemError& cause)
    : platform::SystemError(cause), stage_(stage) {}

std::string FailureText(const OutputError& error) {
  const std::string file = platform::DisplayText(error.path());
  const std::string reason = platform::SystemMessage(error.error());
  if (error.stage() == OutputError::Stage::Create) {
    return "无法创建文件“" + file + "”：" + reason;
  }
  return "写入文件“" + file + "”失败，名单不完整：" + reason;
}

}  // namespace extractor
