#include "lister/page/xslt_sandbox.h"

#include <libxml/parser.h>
#include <libxml/uri.h>
#include <libxml/xmlerror.h>
#include <libxslt/xsltutils.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

#include "lister/page/file_url.h"
#include "lister/page/tree_document_reader.h"
#include "platform/error.h"
#include "platform/file_reader.h"
#include "platform/paths.h"

namespace lister {
namespace {

std::mutex g_mutex;
XsltSandbox* g_active = nullptr;  // the sandbox whose hooks are installed; guarded by g_mutex

// The absolute local path a URL of libxslt's names; "" for anything else. Left as written:
// the system resolves links and ".." when the file is opened, and the file opened is what is
// checked.
std::string LocalPath(const char* url) {
  const std::optional<std::string> path = LocalPathOf(url ? url : "");
  return path && (*path)[0] == '/' ? *path : "";
}

xmlParserInputPtr GuardedLoader(const char* url, const char* id, xmlParserCtxtPtr ctxt);

void CollectGeneric(void*, const char* format, ...) {
  if (!g_active) return;
  char buffer[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // libxslt opens each of its errors with such a header line; warnings and xsl:message don't.
  const std::string_view text = buffer;
  const bool error = text.rfind("compilation error", 0) == 0 || text.rfind("runtime error", 0) == 0;
  g_active->Collect(buffer, error);
}

void CollectStructured(void*, xmlErrorPtr error) {
  if (!g_active || !error || !error->message) return;
  std::string text;
  if (error->file) text += std::string(error->file) + ":" + std::to_string(error->line) + ": ";
  g_active->Collect(text + error->message, error->level >= XML_ERR_ERROR);
}

xmlDocPtr GuardedDocLoader(const xmlChar* uri, xmlDictPtr, int, void*, xsltLoadType type) {
  if (!g_active) return nullptr;
  const char* text = reinterpret_cast<const char*>(uri);
  if (type != XSLT_LOAD_DOCUMENT) {
    g_active->Collect(std::string("stylesheet ") + (text ? text : "?") + " refused\n", true);
    return nullptr;
  }
  return g_active->Load(text);
}

int AllowReadCheck(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char* value) {
  return g_active && g_active->MayRead(value) ? 1 : 0;
}

xsltSecurityPrefsPtr NewLockedPrefs() {
  xsltSecurityPrefsPtr prefs = xsltNewSecurityPrefs();
  xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
  xsltSetSecurityPrefs(prefs, XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
  xsltSetSecurityPrefs(prefs, XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
  xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
  xsltSetSecurityPrefs(prefs, XSLT_SECPREF_READ_FILE, AllowReadCheck);
  return prefs;
}

}  // namespace

XsltSandbox::XsltSandbox() : lock_(g_mutex) {
  xmlInitParser();
  g_active = this;
  prefs_ = NewLockedPrefs();
  previousPrefs_ = xsltGetDefaultSecurityPrefs();
  xsltSetDefaultSecurityPrefs(prefs_);  // consulted for xsl:import and xsl:include
  xsltSetLoaderFunc(GuardedDocLoader);
  previousLoader_ = xmlGetExternalEntityLoader();
  xmlSetExternalEntityLoader(GuardedLoader);
  previousXmlGeneric_ = xmlGenericError;
  previousXmlGenericContext_ = xmlGenericErrorContext;
  xmlSetGenericErrorFunc(nullptr, CollectGeneric);
  previousXmlStructured_ = xmlStructuredError;
  previousXmlStructuredContext_ = xmlStructuredErrorContext;
  xmlSetStructuredErrorFunc(nullptr, CollectStructured);
  previousXsltGeneric_ = xsltGenericError;
  previousXsltGenericContext_ = xsltGenericErrorContext;
  xsltSetGenericErrorFunc(nullptr, CollectGeneric);
}

XsltSandbox::~XsltSandbox() {
  xsltSetGenericErrorFunc(previousXsltGenericContext_, previousXsltGeneric_);
  xmlSetStructuredErrorFunc(previousXmlStructuredContext_, previousXmlStructured_);
  xmlSetGenericErrorFunc(previousXmlGenericContext_, previousXmlGeneric_);
  xmlSetExternalEntityLoader(previousLoader_);
  xsltSetLoaderFunc(nullptr);  // libxslt's own loader again
  xsltSetDefaultSecurityPrefs(previousPrefs_);
  xsltFreeSecurityPrefs(prefs_);
  g_active = nullptr;
}

void XsltSandbox::AllowRead(const platform::FileId& id) { readable_.push_back(id); }

void XsltSandbox::Guard(xsltTransformContextPtr ctxt) const {
  xsltSetCtxtSecurityPrefs(prefs_, ctxt);
}

bool XsltSandbox::MayRead(const char* path) {
  // libxslt passes the path of a file URL, or of a reference without a scheme, decoded.
  const bool local = path && path[0] == '/';
  if (!local) error_ = true;
  return local;
}

xmlDocPtr XsltSandbox::Load(const char* url) {
  const std::string path = LocalPath(url);
  const std::string refused = std::string("access to ") + (url ? url : "?") + " refused";
  if (path.empty()) return Collect(refused + "\n", true), nullptr;
  // Which file it is is checked once it is open and before a byte of it is read: a refused
  // file costs nothing, whatever its size.
  struct Refused {};
  platform::FileContents file;
  try {
    platform::ReadRegularFileInPieces(
        path,
        [&](const platform::FileId& id) {
          if (std::find(readable_.begin(), readable_.end(), id) == readable_.end()) throw Refused{};
        },
        [&](std::string_view bytes) { file.bytes.append(bytes); });
  } catch (const Refused&) {
    return Collect(refused + "\n", true), nullptr;
  } catch (const platform::SystemError&) {
    return Collect(refused + "\n", true), nullptr;
  }
  ReadProblem problem = ReadProblem::None;
  XmlDocPtr doc = ReadDocument(file.bytes, path, problem);
  if (!doc) Collect("cannot read " + path + "\n", true);
  return doc.release();
}

void XsltSandbox::Collect(const std::string& text, bool error) {
  messages_ += text;
  error_ = error_ || error;
}

bool XsltSandbox::TakeError() { return std::exchange(error_, false); }

std::string XsltSandbox::TakeMessages() {
  // The libraries write a message in pieces with line feeds; one line reads better.
  std::string line;
  std::size_t start = 0;
  while (start < messages_.size()) {
    std::size_t end = messages_.find('\n', start);
    if (end == std::string::npos) end = messages_.size();
    std::string piece = messages_.substr(start, end - start);
    while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\r')) piece.pop_back();
    const bool repeated = line.find(piece) != std::string::npos;
    if (!repeated && piece.find_first_not_of(" ^") != std::string::npos) {
      line += (line.empty() ? "" : "; ") + piece;
    }
    start = end + 1;
  }
  messages_.clear();
  constexpr std::size_t kLimit = 400;
  if (line.size() > kLimit) {
    std::size_t cut = kLimit;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    line = line.substr(0, cut) + "...";
  }
  return line;
}

namespace {

// Documents with declarations are refused before any entity is looked at, so nothing ever
// needs an external entity.
xmlParserInputPtr GuardedLoader(const char* url, const char*, xmlParserCtxtPtr) {
  if (g_active)
    g_active->Collect(std::string("access to ") + (url ? url : "?") + " refused\n", true);
  return nullptr;
}

}  // namespace
}  // namespace lister
