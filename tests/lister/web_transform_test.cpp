// Applying the stylesheet a document names: where it is found, what a broken or hostile one
// does (an error, never a crash, a write, a foreign read or a network access), large and deep
// documents, and the HTML export.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "lister/core/html_export.h"
#include "lister/core/stylesheet.h"
#include "lister/core/xslt_transform.h"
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

// Wraps body in one template matching the root. extra adds attributes, such as namespace
// declarations, to the stylesheet element, and version sets its version. The declaration line
// `<?xml version="1.0"?>` is 21 characters plus a newline, so 22 in all; ExternalEntity drops it
// with substr(22) so its own DOCTYPE can follow a single declaration. For Malformed, the opening
// xsl:template tag starts at offset 103, so the cut at 120 ends the text mid-tag.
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
  // The default document is one folder "/r" that is closed again. private.xml holds kSecret, so a
  // leaked read shows up in a page or message. other.xsl exists, so ImportOfAnotherFile fails on
  // the import itself and not on a missing target.
  Fixture(const std::string& xsl, const std::string& doc = Document(Folder("/r") + End())) {
    tree.file("tree.xml", doc)
        .file("tree.xsl", xsl)
        .file("private.xml", "<p>" + std::string(kSecret) + "</p>");
    tree.file("other.xsl", Stylesheet("<p>imported</p>"));
  }
  std::string xml() const { return tree.path("tree.xml"); }
  // written.html is the target of XslDocumentWrites and the export tests, so its presence shows
  // whether anything was written.
  std::string out() const { return tree.path("written.html"); }
};

struct HostileCase {
  const char* name;
  std::string xsl;  // "@DIR@" stands for the fixture folder
  // A piece of text the error message must contain.
  const char* reason;
};

// Replaces each "@DIR@" (5 characters) with dir, searching again from the start after every
// replacement. For example, dir "/tmp/x" turns "document('@DIR@/private.xml')" into
// "document('/tmp/x/private.xml')".
std::string Substituted(std::string text, const std::string& dir) {
  for (std::size_t pos; (pos = text.find("@DIR@")) != std::string::npos;) text.replace(pos, 5, dir);
  return text;
}

class HostileStylesheet : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileStylesheet, GivesAnErrorAndDoesNothingElse) {
  // The stylesheet is written only after the TempTree exists, because the folder path substituted
  // for "@DIR@" is known only then.
  Fixture fixture("");
  fixture.tree.file("tree.xsl", Substituted(GetParam().xsl, fixture.tree.root()));
  try {
    const std::string page = lister::TransformTreeDocument(fixture.xml());
    // A case that transforms without error is still a failure, but its page is also checked for
    // the secret.
    ADD_FAILURE() << "no error; page: " << page.substr(0, 200);
    EXPECT_THAT(page, testing::Not(HasSubstr(kSecret)));
  } catch (const lister::TransformError& e) {
    // Only TransformError is caught; any other exception escapes and fails the test.
    EXPECT_THAT(e.what(), HasSubstr(GetParam().reason));
    EXPECT_THAT(e.what(), testing::Not(HasSubstr(kSecret)));
    EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << "one line: " << e.what();
  }
  // Whether the transform failed or not, neither xsl:document's written.html nor exsl:document's
  // "made" folder may exist.
  EXPECT_FALSE(platform::Exists(fixture.out())) << "the stylesheet wrote a file";
  EXPECT_FALSE(platform::Exists(fixture.tree.path("made"))) << "the stylesheet made a folder";
}

// The lambda names each instance after its case. Parse faults are expected to report "cannot read
// stylesheet", structural faults "is not valid XSLT", and the external entity "refused". Writes,
// network and foreign-file reads, a terminating message and endless recursion are expected to fail
// at run time with "failed".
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
                    "refused"},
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
  // tree.xml itself may be read through document(), unlike private.xml. The document has a single
  // Tree element, so the count gives "<p>1</p>".
  Fixture fixture(
      Stylesheet("<p><xsl:value-of select=\"count(document('@DIR@/tree.xml')//Tree)\"/></p>"));
  // Read back and rewritten so "@DIR@" becomes the folder, which exists only once the fixture has
  // been made.
  fixture.tree.file("tree.xsl",
                    Substituted(ReadFile(fixture.tree.path("tree.xsl")), fixture.tree.root()));
  EXPECT_THAT(lister::TransformTreeDocument(fixture.xml()), HasSubstr("<p>1</p>"));
}

TEST(Transform, StylesheetIsFoundBesideTheDocumentWhateverTheCurrentFolder) {
  Fixture fixture(Stylesheet("<p>beside</p>"));
  const std::string before = platform::CurrentFolder();
  // With the current folder at "/", the relative href "tree.xsl" is found only if it is resolved
  // against the document's folder.
  platform::SetCurrentFolder("/");
  std::string page;
  EXPECT_NO_THROW(page = lister::TransformTreeDocument(fixture.xml()));
  // Restored before the page is checked.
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
  // The folder name holds a space, so RelativeEscaped shows that "%20" in a relative href is
  // decoded.
  fixture.tree.file("sub dir/x.xsl", Stylesheet("<p>from sub</p>"));
  // The document holds only head and tail, with no nodes, so the outcome depends on the href
  // alone.
  fixture.tree.file("tree.xml", Head(Substituted(GetParam().href, fixture.tree.root())) + Tail());
  std::string result;
  try {
    result = lister::TransformTreeDocument(fixture.xml());
  } catch (const lister::TransformError& e) {
    // Error messages are matched against outcome in the same way as pages.
    result = e.what();
  }
  EXPECT_THAT(result, HasSubstr(GetParam().outcome));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StylesheetAddress,
    testing::Values(AddressCase{"Relative", "tree.xsl", "<p>styled</p>"},
                    AddressCase{"RelativeEscaped", "sub%20dir/x.xsl", "<p>from sub</p>"},
                    AddressCase{"Absolute", "@DIR@/sub dir/x.xsl", "<p>from sub</p>"},
                    AddressCase{"FileUrl", "file://@DIR@/tree.xsl", "<p>styled</p>"},
                    AddressCase{"Http", "http://127.0.0.1:9/tree.xsl", "is not a local file"},
                    AddressCase{"Missing", "nothere.xsl", "cannot read stylesheet"}),
    [](const testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.name); });

TEST(Transform, DocumentProblemsAreErrors) {
  Fixture fixture(Stylesheet("<p/>"));
  fixture.tree.file("tree.xml", "<?xml version=\"1.0\"?>\r\n<TreeView>\r\n</TreeView>\r\n");
  // The inner catch checks the message and rethrows, so both the message and the exception type
  // are tested.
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
  // A head followed by an unclosed Tree is not well-formed.
  fixture.tree.file("tree.xml", Head() + "<Tree Text=\"x\">\r\n");
  EXPECT_THROW(lister::TransformTreeDocument(fixture.xml()), lister::TransformError);
  // A document that does not exist is also a TransformError.
  EXPECT_THROW(lister::TransformTreeDocument(fixture.tree.path("missing.xml")),
               lister::TransformError);
}

TEST(Transform, DeepDocumentRendersEveryLevel) {
  constexpr int kLevels = 2000;
  std::string body, path;
  // Each folder's path grows by "/d", giving "/d", "/d/d" and so on, so 2000 folders plus the file
  // make 2001 items.
  for (int i = 0; i < kLevels; ++i) body += Folder(path += "/d");
  body += File(path + "/f", "f");
  for (int i = 0; i < kLevels; ++i) body += End();
  Fixture fixture(std::string(lister::CarriedStylesheet()), Document(body));
  const std::string page = lister::TransformTreeDocument(fixture.xml());
  std::size_t items = 0;
  // Moving one past each match counts every occurrence once.
  for (std::size_t pos = 0; (pos = page.find("class=\"clsItem\"", pos)) != std::string::npos;
       ++pos) {
    ++items;
  }
  EXPECT_EQ(items, kLevels + 1u);
}

TEST(ExportHtml, WritesTheSelfContainedPage) {
  Fixture fixture(std::string(lister::CarriedStylesheet()),
                  Document(Folder("/r") + File("/r/a.txt", "a.txt") + End()));
  lister::ExportHtml(fixture.xml(), fixture.out());
  const std::string page = ReadFile(fixture.out());
  // The exported file must equal the transform's result exactly.
  EXPECT_EQ(page, lister::TransformTreeDocument(fixture.xml()));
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
  // An empty stylesheet makes the export fail before any write, and the earlier content must
  // remain.
  Fixture fixture("");
  fixture.tree.file("written.html", "earlier");
  EXPECT_THROW(lister::ExportHtml(fixture.xml(), fixture.out()), lister::TransformError);
  EXPECT_EQ(ReadFile(fixture.out()), "earlier");

  fixture.tree.file("tree.xsl", std::string(lister::CarriedStylesheet()));
  // Every WriteFile operation now fails with ENOSPC while other operations go ahead (0), so the
  // transform succeeds and only the write fails.
  platform::ScopedFault fault(
      [](platform::Op op, std::string_view) { return op == platform::Op::WriteFile ? ENOSPC : 0; });
  try {
    lister::ExportHtml(fixture.xml(), fixture.out());
    ADD_FAILURE() << "a full disk went unreported";
  } catch (const platform::SystemError& e) {
    // The error carries the output path and the injected errno.
    EXPECT_EQ(e.path(), fixture.out());
    EXPECT_EQ(e.error(), ENOSPC);
  }
  // Even a failed write must leave the earlier file untouched.
  EXPECT_EQ(ReadFile(fixture.out()), "earlier");
}

}  // namespace
