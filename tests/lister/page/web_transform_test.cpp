// Applying the stylesheet a document names: where it is found, what a broken or hostile one
// does (an error, never a crash, a write, a foreign read or a network access), large and deep
// documents, and the HTML export.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "lister/page/carried_templates.h"
#include "lister/page/html_export.h"
#include "lister/page/html_page_file.h"
#include "lister/page/stylesheet.h"
#include "lister/page/xslt_transform.h"
#include "platform/error.h"
#include "platform/fault.h"
#include "platform/paths.h"
#include "tests/lister/web_fixture.h"
#include "tests/support/temp_tree.h"

namespace {

using namespace web_fixture;
using testing::HasSubstr;
using testing_support::ReadFile;
using testing_support::TempTree;

constexpr const char* kSecret = "secret-4711";

std::string Stylesheet(const std::string& body, const std::string& extra = "",
                       const char* version = "1.0") {
  return std::string("<?xml version=\"1.0\"?>\n<xsl:stylesheet version=\"") + version +
         "\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" " + extra +
         ">\n<xsl:template match=\"/\">" + body + "</xsl:template>\n</xsl:stylesheet>\n";
}

// A folder with tree.xml, a stylesheet, a file that must stay unread and a path that must stay
// unwritten.
struct Fixture {
  TempTree tree;
  Fixture(const std::string& xsl, const std::string& doc = Document(Folder("/r") + End())) {
    tree.file("tree.xml", doc)
        .file("tree.xsl", xsl)
        .file("private.xml", "<p>" + std::string(kSecret) + "</p>");
    tree.file("other.xsl", Stylesheet("<p>imported</p>"));
  }
  std::string xml() const { return tree.path("tree.xml"); }
  std::string out() const { return tree.path("written.html"); }
};

struct HostileCase {
  const char* name;
  std::string xsl;  // "@DIR@" stands for the fixture folder
  const char* reason;
};

std::string Substituted(std::string text, const std::string& dir) {
  for (std::size_t pos; (pos = text.find("@DIR@")) != std::string::npos;) text.replace(pos, 5, dir);
  return text;
}

class HostileStylesheet : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileStylesheet, GivesAnErrorAndDoesNothingElse) {
  Fixture fixture("");
  fixture.tree.file("tree.xsl", Substituted(GetParam().xsl, fixture.tree.root()));
  try {
    const std::string page = lister::TransformTreeDocument(fixture.xml());
    ADD_FAILURE() << "no error; page: " << page.substr(0, 200);
    EXPECT_THAT(page, testing::Not(HasSubstr(kSecret)));
  } catch (const lister::TransformError& e) {
    EXPECT_THAT(e.what(), HasSubstr(GetParam().reason));
    EXPECT_THAT(e.what(), testing::Not(HasSubstr(kSecret)));
    EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << "one line: " << e.what();
  }
  EXPECT_FALSE(platform::Exists(fixture.out())) << "the stylesheet wrote a file";
  EXPECT_FALSE(platform::Exists(fixture.tree.path("made"))) << "the stylesheet made a folder";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileStylesheet,
    testing::Values(
        HostileCase{"Empty", "", "cannot read stylesheet"},
        HostileCase{"Malformed", Stylesheet("<p>").substr(0, 120), "cannot read stylesheet"},
        HostileCase{"NotXslt", "<html><body/></html>", "is not valid XSLT"},
        HostileCase{"UnknownInstruction", Stylesheet("<xsl:frobnicate/>"), "is not valid XSLT"},
        HostileCase{"XslDocumentWrites",
                    Stylesheet("<xsl:document href=\"@DIR@/written.html\"><p>x</p></xsl:document>",
                               "", "1.1"),
                    "failed"},
        HostileCase{"ExslDocumentWrites",
                    Stylesheet("<exsl:document href=\"@DIR@/made/written.html\"><p>x</p>"
                               "</exsl:document><p>page</p>",
                               "xmlns:exsl=\"http://exslt.org/common\" "
                               "extension-element-prefixes=\"exsl\""),
                    "failed"},
        HostileCase{
            "NetworkRead",
            Stylesheet("<p><xsl:copy-of select=\"document('http://127.0.0.1:9/x.xml')\"/></p>"),
            "failed"},
        HostileCase{"ForeignFileRead",
                    Stylesheet("<p><xsl:copy-of select=\"document('@DIR@/private.xml')\"/></p>"),
                    "failed"},
        HostileCase{
            "ForeignFileUrlRead",
            Stylesheet("<p><xsl:copy-of select=\"document('file://@DIR@/private.xml')\"/></p>"),
            "failed"},
        HostileCase{"ImportOfAnotherFile",
                    "<?xml version=\"1.0\"?><xsl:stylesheet version=\"1.0\" "
                    "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                    "<xsl:import href=\"other.xsl\"/></xsl:stylesheet>",
                    "is not valid XSLT"},
        HostileCase{"ExternalEntity",
                    "<?xml version=\"1.0\"?><!DOCTYPE xsl:stylesheet ["
                    "<!ENTITY e SYSTEM \"@DIR@/private.xml\">]>" +
                        Stylesheet("<p>&e;</p>").substr(22),
                    "document type declaration"},
        HostileCase{"MessageTerminate",
                    Stylesheet("<xsl:message terminate=\"yes\">stop</xsl:message>"), "failed"},
        HostileCase{"EndlessRecursion",
                    "<?xml version=\"1.0\"?><xsl:stylesheet version=\"1.0\" "
                    "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                    "<xsl:template match=\"/\"><xsl:call-template name=\"r\"/></xsl:template>"
                    "<xsl:template name=\"r\"><p><xsl:call-template name=\"r\"/></p>"
                    "</xsl:template></xsl:stylesheet>",
                    "failed"}),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

TEST(Transform, ReadingTheDocumentItselfIsAllowed) {
  Fixture fixture(
      Stylesheet("<p><xsl:value-of select=\"count(document('@DIR@/tree.xml')//Tree)\"/></p>"));
  fixture.tree.file("tree.xsl",
                    Substituted(ReadFile(fixture.tree.path("tree.xsl")), fixture.tree.root()));
  EXPECT_THAT(lister::TransformTreeDocument(fixture.xml()), HasSubstr("<p>1</p>"));
}

// libxslt hands the loader the address escaped: a folder with a space in its name is still the
// one the stylesheet was read from, however the stylesheet names itself.
TEST(Transform, StylesheetMayReadItselfInAFolderWithASpace) {
  for (const char* address : {"@DIR@/a%20b/tree.xsl", "file://@DIR@/a%20b/tree.xsl",
                              "file://localhost@DIR@/a%20b/tree.xsl"}) {
    Fixture fixture("");
    const std::string xsl = Stylesheet(std::string("<p><xsl:value-of select=\"count(document('") +
                                       address + "')/*/*)\"/></p>");
    fixture.tree.file("a b/tree.xml", Document(Folder("/r") + End()))
        .file("a b/tree.xsl", Substituted(xsl, fixture.tree.root()));
    std::string page;
    try {
      page = lister::TransformTreeDocument(fixture.tree.path("a b/tree.xml"));
    } catch (const lister::TransformError& e) {
      page = e.what();
    }
    EXPECT_THAT(page, HasSubstr("<p>1</p>")) << address;
  }
}

TEST(Transform, StylesheetIsFoundBesideTheDocumentWhateverTheCurrentFolder) {
  Fixture fixture(Stylesheet("<p>beside</p>"));
  const std::string before = platform::CurrentFolder();
  platform::SetCurrentFolder("/");
  std::string page;
  EXPECT_NO_THROW(page = lister::TransformTreeDocument(fixture.xml()));
  platform::SetCurrentFolder(before);
  EXPECT_THAT(page, HasSubstr("<p>beside</p>"));
}

struct AddressCase {
  const char* name;
  std::string href;     // "@DIR@" stands for the fixture folder
  const char* outcome;  // a piece of the page, or of the error
};

class StylesheetAddress : public testing::TestWithParam<AddressCase> {};

TEST_P(StylesheetAddress, IsResolvedOrRefused) {
  Fixture fixture(Stylesheet("<p>styled</p>"));
  fixture.tree.file("sub dir/x.xsl", Stylesheet("<p>from sub</p>"));
  fixture.tree.file("tree.xml", Head(Substituted(GetParam().href, fixture.tree.root())) + Tail());
  std::string result;
  try {
    result = lister::TransformTreeDocument(fixture.xml());
  } catch (const lister::TransformError& e) {
    result = e.what();
  }
  EXPECT_THAT(result, HasSubstr(GetParam().outcome));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StylesheetAddress,
    testing::Values(AddressCase{"Relative", "tree.xsl", "<p>styled</p>"},
                    AddressCase{"DotRelative", "./tree.xsl", "<p>styled</p>"},
                    AddressCase{"FileUrl", "file://@DIR@/tree.xsl", "<p>styled</p>"},
                    AddressCase{"FileUrlCapitals", "FILE://localhost@DIR@/tree.xsl",
                                "<p>styled</p>"},
                    // "tree.xsl" is the host here: a file of another machine.
                    AddressCase{"FileUrlHost", "file://tree.xsl", "cannot read stylesheet"},
                    AddressCase{"AbsoluteSameFolder", "@DIR@/tree.xsl", "<p>styled</p>"},
                    // Only a stylesheet in the document's own folder is applied; anything else
                    // gets the missing stylesheet's message.
                    AddressCase{"Subfolder", "sub%20dir/x.xsl", "cannot read stylesheet"},
                    AddressCase{"OtherFolder", "@DIR@/sub dir/x.xsl", "cannot read stylesheet"},
                    AddressCase{"Parent", "../tree.xsl", "cannot read stylesheet"},
                    AddressCase{"Http", "http://127.0.0.1:9/tree.xsl", "cannot read stylesheet"},
                    AddressCase{"Missing", "nothere.xsl", "cannot read stylesheet"}),
    [](const testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.name); });

TEST(Transform, DocumentProblemsAreErrors) {
  Fixture fixture(Stylesheet("<p/>"));
  fixture.tree.file("tree.xml", "<?xml version=\"1.0\"?>\r\n<TreeView>\r\n</TreeView>\r\n");
  EXPECT_THROW(
      {
        try {
          lister::TransformTreeDocument(fixture.xml());
        } catch (const lister::TransformError& e) {
          EXPECT_THAT(e.what(), HasSubstr("names no stylesheet"));
          throw;
        }
      },
      lister::TransformError);
  fixture.tree.file("tree.xml", Head() + "<Tree Text=\"x\">\r\n");
  EXPECT_THROW(lister::TransformTreeDocument(fixture.xml()), lister::TransformError);
  EXPECT_THROW(lister::TransformTreeDocument(fixture.tree.path("missing.xml")),
               lister::TransformError);
}

std::size_t Count(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t pos = 0; (pos = text.find(piece, pos)) != std::string::npos; ++pos) ++count;
  return count;
}

// A chain of `levels` folders with a file at the bottom (short labels: full paths would make
// the document grow with the square of the depth).
std::string Chain(int levels) {
  std::string body;
  for (int i = 0; i < levels; ++i) body += Folder("d");
  body += File("/f", "f");
  for (int i = 0; i < levels; ++i) body += End();
  return Document(body);
}

TEST(Transform, TenThousandLevelsRenderWithEitherStylesheet) {
  constexpr int kLevels = 10000;
  // The carried stylesheet, and an edited copy of it, which goes through libxslt.
  for (const std::string& xsl : {std::string(lister::CarriedStylesheet()),
                                 std::string(lister::CarriedStylesheet()) + "<!-- edited -->"}) {
    Fixture fixture(xsl, Chain(kLevels));
    const std::string page = lister::TransformTreeDocument(fixture.xml());
    EXPECT_EQ(Count(page, "class=\"clsItem\""), kLevels + 1u);
    // Each folder closes two divs, the file one, and the tree and its main landmark two more.
    EXPECT_EQ(Count(page, "</div>"), 2 * kLevels + 3u);
  }
}

// A chain whose folders' texts are their whole paths, as a run writes them, streamed as the
// command line streams its page: the document grows with the square of the depth, and the
// memory the page takes must not. Neither the held folders' texts nor the rows handed on when
// the chain ends at once may add up over the levels (16 MB of texts here).
TEST(Transform, DeepChainOfPathsStreamsInLittleMemory) {
  constexpr int kLevels = 4000;
  std::size_t largestPiece = 0, heapPeak = 0, pageBytes = 0;
  const std::size_t heapBefore = mallinfo2().uordblks;
  lister::CarriedPageStream page("chain.html", [&](std::string_view bytes) {
    largestPiece = std::max(largestPiece, bytes.size());
    pageBytes += bytes.size();
    heapPeak = std::max(heapPeak, mallinfo2().uordblks);
  });
  std::string path, piece = Head();
  std::size_t documentBytes = 0;
  const auto feed = [&](bool always) {
    if (!always && piece.size() < (1 << 16)) return;
    documentBytes += piece.size();
    page.Feed(piece);
    piece.clear();
  };
  for (int i = 0; i < kLevels; ++i) {
    piece += Folder(path += "/d");
    feed(false);
  }
  piece += File(path + "/f", "f");
  for (int i = 0; i < kLevels; ++i) {
    piece += End();
    feed(false);
  }
  piece += Tail();
  feed(true);
  page.Finish();
  EXPECT_GT(pageBytes, documentBytes);
  EXPECT_LT(largestPiece, std::size_t{8} << 20);
  // mallinfo2 says nothing under a sanitiser's allocator; the pieces' size still holds.
  if (heapPeak > heapBefore) {
    EXPECT_LT(heapPeak - heapBefore, std::size_t{8} << 20);
  }
}

TEST(Transform, EndlessRecursionNamesTheDocumentsDepth) {
  Fixture fixture(
      "<?xml version=\"1.0\"?><xsl:stylesheet version=\"1.0\" "
      "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
      "<xsl:template match=\"/\"><xsl:call-template name=\"r\"/></xsl:template>"
      "<xsl:template name=\"r\"><p><xsl:call-template name=\"r\"/></p>"
      "</xsl:template></xsl:stylesheet>",
      Chain(3));
  try {
    lister::TransformTreeDocument(fixture.xml());
    ADD_FAILURE() << "no error";
  } catch (const lister::TransformError& e) {
    EXPECT_THAT(e.what(), HasSubstr("failed on a document 5 levels deep"));
    EXPECT_THAT(e.what(), HasSubstr(fixture.tree.path("tree.xsl")));
  }
}

// Templates that never end: one doubling a string, one calling itself twice at every level.
const std::string kDoubling = Stylesheet(
    "<xsl:call-template name=\"d\"><xsl:with-param name=\"s\" select=\"'0123456789abcdef'\"/>"
    "</xsl:call-template></xsl:template><xsl:template name=\"d\"><xsl:param name=\"s\"/>"
    "<xsl:call-template name=\"d\"><xsl:with-param name=\"s\" select=\"concat($s, $s)\"/>"
    "</xsl:call-template>");
const std::string kBranching = Stylesheet(
    "<xsl:call-template name=\"r\"><xsl:with-param name=\"n\" select=\"60\"/></xsl:call-template>"
    "</xsl:template><xsl:template name=\"r\"><xsl:param name=\"n\"/><xsl:if test=\"$n &gt; 0\">"
    "<xsl:call-template name=\"r\"><xsl:with-param name=\"n\" select=\"$n - 1\"/>"
    "</xsl:call-template><xsl:call-template name=\"r\"><xsl:with-param name=\"n\" "
    "select=\"$n - 1\"/></xsl:call-template></xsl:if>");

struct LimitCase {
  const char* name;
  const std::string* xsl;
  std::size_t memoryBytes;
  std::chrono::milliseconds time;
  bool cancel;
  const char* message;
};

class LimitedStylesheet : public testing::TestWithParam<LimitCase> {};

// Run in a child process, a stylesheet that would take the machine is stopped, with a message
// that says why; the child does not outlive the call.
TEST_P(LimitedStylesheet, IsStoppedAndSaysWhy) {
  const LimitCase& c = GetParam();
  Fixture fixture(*c.xsl, Chain(3));
  std::atomic<bool> cancel{c.cancel};
  lister::TransformLimits limits;
  limits.memoryBytes = c.memoryBytes;
  limits.time = c.time;
  limits.cancel = &cancel;
  try {
    lister::TransformTreeDocument(
        fixture.xml(), [](std::string_view) {}, lister::TransformEngine::Fastest, limits);
    ADD_FAILURE() << "not stopped";
  } catch (const lister::TransformCancelled& e) {
    EXPECT_TRUE(c.cancel) << e.what();
    EXPECT_THAT(e.what(), HasSubstr(c.message));
  } catch (const lister::TransformError& e) {
    EXPECT_FALSE(c.cancel) << e.what();
    EXPECT_THAT(e.what(), HasSubstr(c.message));
    EXPECT_THAT(e.what(), HasSubstr(fixture.tree.path("tree.xsl")));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Transform, LimitedStylesheet,
    testing::Values(LimitCase{"Memory", &kDoubling, 64 << 20, std::chrono::minutes(5), false,
                              "needed more than 64 MiB and was stopped"},
                    LimitCase{"Time", &kBranching, 0, std::chrono::milliseconds(300), false,
                              "ran longer than 300 ms and was stopped"},
                    LimitCase{"Cancel", &kBranching, 0, std::chrono::minutes(5), true,
                              "cancelled"}),
    [](const auto& info) { return std::string(info.param.name); });

// In the child, a stylesheet's page and its errors are what they are in this process.
TEST(Transform, AChildProcessGivesThePageAndTheErrorsOfThisOne) {
  lister::TransformLimits limits;
  limits.memoryBytes = 256 << 20;
  const auto page = [&](const Fixture& fixture, const lister::TransformLimits& with) {
    std::string out;
    lister::TransformTreeDocument(
        fixture.xml(), [&](std::string_view bytes) { out += bytes; },
        lister::TransformEngine::Libxslt, with);
    return out;
  };
  Fixture edited(std::string(lister::CarriedStylesheet()) + "<!-- edited -->", Chain(50));
  EXPECT_EQ(page(edited, limits), page(edited, {}));
  Fixture failing(Stylesheet("<xsl:message terminate=\"yes\">stop here</xsl:message>"));
  try {
    page(failing, limits);
    ADD_FAILURE() << "no error";
  } catch (const lister::TransformError& e) {
    EXPECT_THAT(e.what(), HasSubstr("stop here"));
  }
}

// The carried stylesheet with a rule of its look changed, as a user might edit it.
std::string Restyled() {
  std::string xsl(lister::CarriedStylesheet());
  const std::string rule = "A { color: black; text-decoration: none }";
  const std::size_t at = xsl.find(rule);
  EXPECT_NE(at, std::string::npos);
  return at == std::string::npos ? xsl : xsl.replace(at, rule.size(), "A { color: blue }");
}

// Every kind of value the serialiser escapes in its own way, every attribute form, nodes that
// are not rendered, and a nesting deeper than the parser's default limit.
TEST(Transform, CarriedStylesheetRendersExactlyAsLibxslt) {
  std::string ascii;
  for (char c = 0x20; c < 0x7f; ++c) ascii += c;
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<Tree Text=\"d\">";
  for (int i = 0; i < 300; ++i) deep += "</Tree>";
  const std::string escapedAscii = [&] {
    std::string out;
    for (const char c : ascii) {
      out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '"' ? "&quot;" : std::string(1, c);
    }
    return out;
  }();
  const std::vector<std::string> documents = {
      Document(""),
      Document(Folder("/") + End()),
      Document(Folder("/r & <x> \"q\" 'a' \xe4\xb8\xad") +
               File("/r/a b%&c\xe4\xb8\xad", "a b%&<c") + Folder("/r/e", "false") + End() +
               Folder("/r/f", "TRUE") + File("/r/f/x", "x") + End() + End()),
      Document(
          "<Tree Text=\"" + escapedAscii + "\" URL=\"" + escapedAscii + "\"/>\r\n" +
          "<Tree Text=\"&#9;t&#10;n&#13;r &amp;{y} &amp;{z\" URL=\" &#9;&#10;&#13; a &amp;{x} "
          "\"/>" +
          "<Tree Text=\"q&quot;only\" URL=\"\" Target=\"\"/><Tree URL=\"   \" Target=\"_top\"/>" +
          "<Tree/><Tree Expanded=\"\"><Tree/></Tree><Tree Expanded=\"true\"><Other/></Tree>"),
      Document("<Tree Text=\"t\" Expanded=\"true\"><!-- c --><?pi x?>text<Other><Tree Text=\"no\"/>"
               "</Other><x:Tree xmlns:x=\"urn:x\" Text=\"no\"/><Tree x:Text=\"no\" Text=\"yes\" "
               "xmlns:x=\"urn:x\"/><![CDATA[<Tree>]]></Tree>" +
               deep),
      // A prefix that names no namespace stays part of the element's or attribute's name.
      Document("<T:Tree Text=\"no\"/><Tree p:Text=\"no\" Text=\"yes\"><T:Tree/></Tree>"),
      "<?xml version=\"1.0\"?>\r\n<?xml-stylesheet type=\"text/xsl\" href=\"tree.xsl\"?>\r\n"
      "<Other><Tree Text=\"no\"/></Other>\r\n",
      "<?xml version=\"1.0\"?>\r\n<?xml-stylesheet type=\"text/xsl\" href=\"tree.xsl\"?>\r\n"
      "<TreeView xmlns=\"urn:x\"><Tree Text=\"no\"/></TreeView>\r\n",
  };
  for (const std::string& xsl : {std::string(lister::CarriedStylesheet()), Restyled()}) {
    for (const std::string& document : documents) {
      Fixture fixture(xsl, document);
      const std::string ours = lister::TransformTreeDocument(fixture.xml());
      EXPECT_EQ(ours,
                lister::TransformTreeDocument(fixture.xml(), lister::TransformEngine::Libxslt))
          << document;
      EXPECT_THAT(ours, HasSubstr("function Expand(obj)"));
    }
  }
}

// The carried stylesheet with `from` (which it holds) replaced by `to`.
std::string Carried(const std::string& from, const std::string& to) {
  std::string xsl(lister::CarriedStylesheet());
  const std::size_t at = xsl.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? xsl : xsl.replace(at, from.size(), to);
}

TEST(Transform, OnlyStylesheetsWithTheCarriedTemplatesTakeTheOnePassWriter) {
  // Its look and its comments may differ (an earlier version's copy differs so); nothing else.
  EXPECT_TRUE(lister::HasCarriedBodyTemplates(lister::CarriedStylesheet()));
  EXPECT_TRUE(lister::HasCarriedBodyTemplates(Restyled()));
  EXPECT_TRUE(lister::HasCarriedBodyTemplates(
      Carried("<xsl:template match=\"Tree\">", "<!-- x --><xsl:template match=\"Tree\">")));
  EXPECT_FALSE(
      lister::HasCarriedBodyTemplates(Carried("clsLabel\" onmouseover", "x\" onmouseover")));
  EXPECT_FALSE(lister::HasCarriedBodyTemplates(
      Carried("<xsl:output method=\"html\"", "<xsl:output method=\"xml\"")));
  // Markup smuggled out of the style block, or hidden behind a comment opener inside a CDATA
  // section, still counts.
  EXPECT_FALSE(lister::HasCarriedBodyTemplates(Carried(
      "]]></style>",
      "]]></style><xsl:value-of select=\"'x'\"/><style type=\"text/css\"><![CDATA[]]></style>")));
  EXPECT_FALSE(lister::HasCarriedBodyTemplates(
      Carried("//-->]]></script>",
              "//-->]]></script><xsl:value-of select=\"'x'\"/><script "
              "type=\"text/javascript\"><![CDATA[]]></script>")));
  // The script's text is the head's, which libxslt makes of the very stylesheet.
  EXPECT_TRUE(lister::HasCarriedBodyTemplates(
      Carried("var CurrentNode = null;", "<!-- var CurrentNode = 1; -->")));
}

struct RefusedCase {
  const char* name;
  std::string document;
};

class RefusedDocument : public testing::TestWithParam<RefusedCase> {};

// Neither path expands or loads anything a document declares: a declaration is refused before
// its contents are read (the bomb below would otherwise take gigabytes).
TEST_P(RefusedDocument, IsRefusedWithItsReason) {
  for (const std::string& xsl : {std::string(lister::CarriedStylesheet()),
                                 std::string(lister::CarriedStylesheet()) + "<!-- edited -->"}) {
    Fixture fixture(xsl, GetParam().document);
    try {
      const std::string page = lister::TransformTreeDocument(fixture.xml());
      ADD_FAILURE() << "no error; page of " << page.size() << " bytes";
    } catch (const lister::TransformError& e) {
      EXPECT_THAT(e.what(), HasSubstr("holds a document type declaration"));
      EXPECT_THAT(e.what(), testing::Not(HasSubstr(kSecret)));
    }
  }
}

std::string Bomb() {
  std::string dtd = "<!DOCTYPE TreeView [<!ENTITY a0 \"ha\">";
  for (int i = 1; i <= 10; ++i) {
    dtd += "<!ENTITY a" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) dtd += "&a" + std::to_string(i - 1) + ";";
    dtd += "\">";
  }
  return "<?xml version=\"1.0\"?>\r\n<?xml-stylesheet type=\"text/xsl\" href=\"tree.xsl\"?>\r\n" +
         dtd + "]>\r\n<TreeView><Tree Text=\"&a10;\"/></TreeView>\r\n";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedDocument,
    testing::Values(
        RefusedCase{"EntityBomb", Bomb()},
        RefusedCase{"ExternalEntity",
                    "<?xml version=\"1.0\"?><?xml-stylesheet type=\"text/xsl\" href=\"tree.xsl\"?>"
                    "<!DOCTYPE TreeView [<!ENTITY e SYSTEM \"private.xml\">]>"
                    "<TreeView><Tree Text=\"&e;\"/></TreeView>"},
        RefusedCase{"ExternalSubset",
                    "<?xml version=\"1.0\"?><?xml-stylesheet type=\"text/xsl\" href=\"tree.xsl\"?>"
                    "<!DOCTYPE TreeView SYSTEM \"private.xml\"><TreeView/>"},
        RefusedCase{"PlainDoctype",
                    "<?xml version=\"1.0\"?><!DOCTYPE TreeView><?xml-stylesheet type=\"text/xsl\" "
                    "href=\"tree.xsl\"?><TreeView/>"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST(Transform, DocumentReadsCompareTheFilesNotTheirPaths) {
  // lnk/../tree.xml reads as tree.xml beside the stylesheet, but the system takes it to the
  // tree.xml of the folder above lnk's target.
  TempTree tree;
  tree.file("other/tree.xml", "<p>" + std::string(kSecret) + "</p>").folder("other/sub");
  tree.file("data/tree.xml", Document(Folder("/r") + End()));
  ASSERT_EQ(symlink(tree.path("other/sub").c_str(), tree.path("data/lnk").c_str()), 0);
  const auto xsl = [&](const std::string& target) {
    return Stylesheet("<p><xsl:copy-of select=\"document('" + target + "')\"/></p>");
  };
  tree.file("data/tree.xsl", xsl(tree.path("data/lnk/../tree.xml")));
  try {
    const std::string page = lister::TransformTreeDocument(tree.path("data/tree.xml"));
    ADD_FAILURE() << "no error; page: " << page.substr(0, 200);
  } catch (const lister::TransformError& e) {
    EXPECT_THAT(e.what(), HasSubstr("refused"));
    EXPECT_THAT(e.what(), testing::Not(HasSubstr(kSecret)));
  }
  // The document itself, by another path (a link to its folder), is still allowed.
  ASSERT_EQ(symlink(tree.path("data").c_str(), tree.path("alias").c_str()), 0);
  tree.file("data/tree.xsl", xsl(tree.path("alias/tree.xml")));
  EXPECT_THAT(lister::TransformTreeDocument(tree.path("data/tree.xml")), HasSubstr("Text=\"/r"));
}

TEST(ExportHtml, WritesTheSelfContainedPage) {
  Fixture fixture(std::string(lister::CarriedStylesheet()),
                  Document(Folder("/r") + File("/r/a.txt", "a.txt") + End()));
  lister::ExportHtml(fixture.xml(), fixture.out());
  const std::string page = ReadFile(fixture.out());
  EXPECT_EQ(page, lister::TransformTreeDocument(fixture.xml(), lister::TransformEngine::HeldRows));
  EXPECT_THAT(page, HasSubstr("charset=UTF-8"));
  EXPECT_THAT(page, HasSubstr("function Expand(obj)"));
  EXPECT_THAT(page, HasSubstr("SPAN.clsSpace {"));
  // Nothing is fetched from beside the page: no sources, style links or imports.
  for (const char* external : {"src=", "<link", "@import", "url("}) {
    EXPECT_THAT(page, testing::Not(HasSubstr(external))) << external;
  }
  EXPECT_THAT(page, HasSubstr("href=\"File:///r/a.txt\""));
}

TEST(ExportHtml, FailuresLeaveAnEarlierFileWhole) {
  Fixture fixture("");
  fixture.tree.file("written.html", "earlier");
  EXPECT_THROW(lister::ExportHtml(fixture.xml(), fixture.out()), lister::TransformError);
  EXPECT_EQ(ReadFile(fixture.out()), "earlier");

  fixture.tree.file("tree.xsl", std::string(lister::CarriedStylesheet()));
  platform::ScopedFault fault(
      [](platform::Op op, std::string_view) { return op == platform::Op::WriteFile ? ENOSPC : 0; });
  try {
    lister::ExportHtml(fixture.xml(), fixture.out());
    ADD_FAILURE() << "a full disk went unreported";
  } catch (const platform::SystemError& e) {
    EXPECT_EQ(e.path(), fixture.out());
    EXPECT_EQ(e.error(), ENOSPC);
  }
  EXPECT_EQ(ReadFile(fixture.out()), "earlier");
}

}  // namespace

namespace {

// The command line's page is rendered from the document's lines as the run writes them: the
// page the document's file gives, with nothing written anywhere else meanwhile, and a full disk
// reported with the earlier page left whole.
TEST(HtmlPageFile, RendersTheLinesAsTheyComeWithNoScratchFile) {
  TempTree tree;
  std::string body = Folder("/r");
  for (int f = 0; f < 3000; ++f) body += File("/r/f" + std::to_string(f), "f" + std::to_string(f));
  const std::string document = Document(body + End());
  tree.file("tree.xml", document).file("tree.xsl", std::string(lister::CarriedStylesheet()));
  tree.folder("tmp").file("page.html", "earlier");
  const char* previous = std::getenv("TMPDIR");
  const std::string kept = previous ? previous : "";
  setenv("TMPDIR", tree.path("tmp").c_str(), 1);
  const auto feed = [&](lister::HtmlPageFile& page) {
    for (std::size_t at = 0; at < document.size();) {
      const std::size_t end = document.find("\r\n", at);
      page.Line(std::string_view(document).substr(at, end - at));
      at = end + 2;
    }
  };
  {
    lister::HtmlPageFile page(tree.path("page.html"));
    feed(page);
    EXPECT_TRUE(std::filesystem::is_empty(tree.path("tmp")));
    EXPECT_EQ(ReadFile(tree.path("page.html")), "earlier");  // only once it is whole
    EXPECT_EQ(page.Finish(), "");
  }
  previous ? setenv("TMPDIR", kept.c_str(), 1) : unsetenv("TMPDIR");
  const std::string page = ReadFile(tree.path("page.html"));
  EXPECT_EQ(page, lister::TransformTreeDocument(tree.path("tree.xml"),
                                                lister::TransformEngine::HeldRows));
  EXPECT_THAT(page, HasSubstr("text/x-ramivue-rows"));

  tree.file("page.html", "earlier");
  std::string message;
  {
    platform::ScopedFault fault([](platform::Op op, std::string_view) {
      return op == platform::Op::WriteFile ? ENOSPC : 0;
    });
    lister::HtmlPageFile full(tree.path("page.html"));
    feed(full);
    message = full.Finish();
  }
  EXPECT_THAT(message, HasSubstr(tree.path("page.html")));
  EXPECT_EQ(ReadFile(tree.path("page.html")), "earlier");
}

}  // namespace
