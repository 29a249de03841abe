// The carried stylesheet's page from arbitrary document bodies: the one-pass writer and libxslt
// either both refuse the document or both make the very same bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "lister/page/stylesheet.h"
#include "lister/page/xslt_transform.h"

namespace {

// The document and its stylesheet, in a folder of their own that goes when the run ends.
struct Folder {
  std::string path;
  Folder() {
    char name[] = "/tmp/fuzz-page-XXXXXX";
    if (!mkdtemp(name)) std::abort();
    path = name;
    std::ofstream(path + "/tree.xsl", std::ios::binary) << lister::CarriedStylesheet();
  }
  ~Folder() {
    unlink((path + "/tree.xml").c_str());
    unlink((path + "/tree.xsl").c_str());
    rmdir(path.c_str());
  }
};

std::string Render(const std::string& xml, lister::TransformEngine engine, bool& failed) {
  failed = false;
  try {
    return lister::TransformTreeDocument(xml, engine);
  } catch (const lister::TransformError&) {
    failed = true;
    return "";
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Folder folder;
  const std::string xml = folder.path + "/tree.xml";
  {
    std::ofstream out(xml, std::ios::binary | std::ios::trunc);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<?xml-stylesheet type=\"text/xsl\" "
           "href=\"tree.xsl\"?>\r\n<TreeView>";
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out << "</TreeView>\r\n";
  }
  bool oursFailed = false, theirsFailed = false;
  const std::string ours = Render(xml, lister::TransformEngine::Fastest, oursFailed);
  const std::string theirs = Render(xml, lister::TransformEngine::Libxslt, theirsFailed);
  if (oursFailed != theirsFailed || ours != theirs) std::abort();
  return 0;
}
