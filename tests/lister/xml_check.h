#pragma once
// Well-formedness of the documents the tests make, checked by libxml2's parser.
#include <string>
#include <string_view>

namespace testing_support {

/// True when `bytes` parse as a well-formed XML document; otherwise false, and `error`
/// receives the parser's first complaint.
bool IsWellFormedXml(std::string_view bytes, std::string* error = nullptr);

}  // namespace testing_support
