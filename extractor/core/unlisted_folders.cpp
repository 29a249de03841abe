/*
 * Collects the unreadable folders. Only the first kNamed get a line with their path and reason,
 * but every Add is counted, so Text() can say how many were left unnamed.
 */
#include "extractor/core/unlisted_folders.h"

#include "platform/error.h"
#include "platform/text.h"

namespace extractor {

void UnlistedFolders::Add(const std::string& path, int err) {
  if (named_.size() < kNamed) {
    named_.push_back(platform::DisplayText(path) + "：" + platform::SystemMessage(err));
  }
  ++count_;
}

void UnlistedFolders::Clear() {
  named_.clear();
  count_ = 0;
}

std::string UnlistedFolders::Text() const {
  if (empty()) return {};
  std::string text = "以下文件夹无法读取，其中的文件不在名单中：";
  for (const auto& line : named_) text.append("\n").append(line);
  if (count_ > named_.size()) {
    text.append("\n……另有 ").append(std::to_string(count_ - named_.size())).append(" 个");
  }
  return text;
}

}  // namespace extractor
