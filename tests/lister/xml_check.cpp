#include "tests/lister/xml_check.h"

#include <libxml/parser.h>

namespace testing_support {

bool IsWellFormedXml(std::string_view bytes, std::string* error) {
  // HUGE lifts the parser's guard of 256 levels of nesting: a tree of 2,000 levels makes a
  // well-formed document that deep, and the preview reads it the same way.
  xmlDocPtr doc =
      xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "tree.xml", nullptr,
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
  if (!doc) {
    if (error) {
      const xmlError* e = xmlGetLastError();
      *error = e && e->message ? e->message : "unknown parse error";
    }
    return false;
  }
  xmlFreeDoc(doc);
  return true;
}

}  // namespace testing_support
