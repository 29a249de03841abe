#pragma once
// The process-wide libxml2 and libxslt hooks that lock one transformation down: which files it
// may read, what it may never do, and where the libraries' messages go.
#include <libxslt/documents.h>
#include <libxslt/security.h>
#include <libxslt/xsltInternals.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/file_reader.h"

namespace lister {

class XsltSandbox {
 public:
  /// Installs the hooks; only one sandbox exists at a time (others wait for it). Until more are
  /// allowed, no file may be read. Stylesheet imports and includes are always refused.
  XsltSandbox();
  /// Puts the previous hooks back.
  ~XsltSandbox();
  XsltSandbox(const XsltSandbox&) = delete;
  XsltSandbox& operator=(const XsltSandbox&) = delete;

  /// Lets the stylesheet's document() read the file `id`, whatever path names it; every other
  /// file is refused once opened, so neither a link nor ".." reaches another file.
  void AllowRead(const platform::FileId& id);

  /// Applies the sandbox's rules to a transformation: no network, no file written, no folder
  /// created, reads only of allowed files.
  void Guard(xsltTransformContextPtr ctxt) const;

  /// The library messages collected since the last call, on one line (possibly empty).
  std::string TakeMessages();

  /// True when, since the last call, a library reported an error or an access was refused.
  /// libxslt reports some faults (an unknown instruction, say) without failing the call.
  bool TakeError();

  /// Entry points for the C hooks: `MayRead` passes absolute paths (libxslt's check gets the
  /// path, decoded) on to `Load`, which reads the file a URL names when it is an allowed one
  /// (refusals are noted as errors); `Collect` notes an error when `error` is set.
  bool MayRead(const char* path);
  xmlDocPtr Load(const char* url);
  void Collect(const std::string& text, bool error);

 private:
  std::unique_lock<std::mutex> lock_;
  std::vector<platform::FileId> readable_;
  std::string messages_;
  bool error_ = false;
  xsltSecurityPrefsPtr prefs_ = nullptr;
  xsltSecurityPrefsPtr previousPrefs_ = nullptr;
  xmlExternalEntityLoader previousLoader_ = nullptr;
  xmlGenericErrorFunc previousXmlGeneric_ = nullptr;
  void* previousXmlGenericContext_ = nullptr;
  xmlStructuredErrorFunc previousXmlStructured_ = nullptr;
  void* previousXmlStructuredContext_ = nullptr;
  xmlGenericErrorFunc previousXsltGeneric_ = nullptr;
  void* previousXsltGenericContext_ = nullptr;
};

}  // namespace lister
