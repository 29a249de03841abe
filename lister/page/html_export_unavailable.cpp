// ExportHtml and the command line's page in a build without libxslt (the Windows cross build):
// the page cannot be made.
#include "lister/page/html_export.h"
#include "lister/page/xslt_transform.h"

namespace lister {
namespace {

constexpr const char* kUnavailable = "HTML export is not part of this build (it needs libxslt)";

}  // namespace

void ExportHtml(const std::string&, const std::string&) { throw TransformError(kUnavailable); }

struct CarriedPageStream::State {};

CarriedPageStream::CarriedPageStream(const std::string&, const PageSink&) {
  throw TransformError(kUnavailable);
}

CarriedPageStream::~CarriedPageStream() = default;

void CarriedPageStream::Feed(std::string_view) {}

void CarriedPageStream::Finish() {}

}  // namespace lister
