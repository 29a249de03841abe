// Ramivue's engine on Windows: prefixes drawn over paths in code page 936, the document's
// encoders, and the console program's outputs compared byte for byte.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "lister/core/prefix.h"
#include "lister/core/tree_document.h"
#include "tests/lister/walk_prefix.h"
#include "tests/support/temp_tree.h"
#include "tests/windows/attributes.h"
#include "tests/windows/code_page.h"
#include "tests/windows/process.h"

namespace {

using namespace cp936;
using lister::PrefixMode;
using std::string;

// The default glyphs ├ and ─ in code page 936.
const string kBranch = "\xA9\xC0";
const string kH = "\xA9\xA4";

struct PrefixCase {
  string path;
  string bare;
  string branch;
};

TEST(Prefix, TrailBytesAreColumnsNotSeparators) {
  const PrefixCase cases[] = {
      {"C:\\R", "  | |", "  |  " + kBranch + kH + kH},
      {"C:\\", "  ||", "  | " + kBranch + kH},
      // 誠 ends in 0x5C: two columns of its name, not a separator.
      {string("C:\\") + kCheng, "  |  |", "  |   " + kBranch + kH + kH + kH},
      {string("C:\\") + kCheng + "\\" + kMou, "  |  |  |", "  |  |   " + kBranch + kH + kH + kH},
      {string("C:\\") + kWenJian + "\\a", "  |    | |", "  |    |  " + kBranch + kH + kH},
  };
  const lister::Glyphs glyphs;
  for (const auto& c : cases) {
    EXPECT_EQ(walk_prefix::Prefix(c.path, PrefixMode::Bare, glyphs), c.bare) << c.path;
    EXPECT_EQ(walk_prefix::Prefix(c.path, PrefixMode::Branch, glyphs), c.branch) << c.path;
  }
}

TEST(TreeDocument, KeepsCodePageTextAndDeclaresGb2312) {
  EXPECT_EQ(lister::DocumentDeclarationLine(), "<?xml version=\"1.0\" encoding=\"GB2312\"?>");
  string out;
  lister::AppendAttribute(out, string(kCheng) + "&<\">" + kWenJian + "\t");
  EXPECT_EQ(out, string(kCheng) + "&amp;&lt;&quot;&gt;" + kWenJian + "&#9;");
  out.clear();
  lister::AppendAttribute(out, "x\xD5");  // a lead byte with no trail byte
  EXPECT_EQ(out, "x?");
  out.clear();
  lister::FileNodeLineUnder(out, lister::FileUrlStem(string("C:\\") + kCheng), "a#b%c?.txt", "");
  EXPECT_EQ(out, string("<Tree target=\"_blank\" URL=\"File://C:\\") + kCheng +
                     "\\a%23b%25c%3F.txt\" Text=\"a#b%c?.txt \"/> ");
}

class ConsoleRun : public testing::Test {
 protected:
  // The run's root is folder 誠 inside the fixture, so every path holds 0x5C 0x5C: the trail
  // byte, then the separator.
  void SetUp() override {
    t_.file(string(kCheng) + "/a.txt", "12345")
        .sized(string(kCheng) + "/" + kCheng + ".txt", 1025)
        .file(string(kCheng) + "/hidden.txt")
        .file(string(kCheng) + "/x&y.txt")
        .file(string(kCheng) + "/" + kMou + "/" + kBiao + ".txt", "abc")
        .file(string(kCheng) + "/hiddenDir/f.txt")
        .file(string(kCheng) + "/sys/f.txt");
    testing_support::AddAttributes(t_.path(string(kCheng) + "/hidden.txt"), FILE_ATTRIBUTE_HIDDEN);
    testing_support::AddAttributes(t_.path(string(kCheng) + "/hiddenDir"), FILE_ATTRIBUTE_HIDDEN);
    testing_support::AddAttributes(t_.path(string(kCheng) + "/sys"), FILE_ATTRIBUTE_SYSTEM);
    root_ = t_.path(kCheng);
  }

  testing_support::TempTree t_;
  string root_;
};

TEST_F(ConsoleRun, PrintsTextAndDocumentInCodePage936) {
  const string xml = t_.path("tree.xml");
  const auto run = testing_support::RunProgram(testing_support::ConsoleProgram("ramivue.exe"),
                                               {"--print", root_, "--size", "--xml", xml});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");

  // The fixture's own folder is plain ASCII; below it each prefix is spelt out.
  const string top = walk_prefix::Prefix(t_.root(), PrefixMode::Bare, lister::Glyphs());
  const string files = top + "   " + kBranch + kH + kH + kH;  // under 誠: two columns, then ├───
  const string sub = top + "  |";
  const string subFiles = sub + "   " + kBranch + kH + kH + kH;
  const string text = root_ + "\r\n" +                    //
                      files + "a.txt(5b)\r\n" +           // files first, hidden ones too
                      files + "hidden.txt(0b)\r\n" +      //
                      files + "x&y.txt(0b)\r\n" +         //
                      files + kCheng + ".txt(1k)\r\n" +   //
                      sub + kMou + "\r\n" +               // hidden and system folders: none
                      subFiles + kBiao + ".txt(3b)\r\n";  //
  EXPECT_EQ(run.out, text);

  const string mou = root_ + "\\" + kMou;
  const auto file = [](const string& path, const string& label) {
    return "<Tree target=\"_blank\" URL=\"File://" + path + "\" Text=\"" + label + " \"/> \r\n";
  };
  const string document =
      "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n"
      "<?xml-stylesheet type=\"text/xsl\" href=\"tree.xsl\"?>\r\n"
      "<TreeView>\r\n"
      "<Tree Text=\"" +
      root_ + " \" Expanded=\"true\"> \r\n" + file(root_ + "\\a.txt", "a.txt(5b)") +
      file(root_ + "\\hidden.txt", "hidden.txt(0b)") +
      file(root_ + "\\x&amp;y.txt", "x&amp;y.txt(0b)") +
      file(root_ + "\\" + kCheng + ".txt", string(kCheng) + ".txt(1k)") + "<Tree Text=\"" + mou +
      " \" Expanded=\"true\"> \r\n" +
      file(mou + "\\" + kBiao + ".txt", string(kBiao) + ".txt(3b)") +
      "</Tree>\r\n"
      "</Tree>\r\n"
      "</TreeView>\r\n";
  EXPECT_EQ(testing_support::ReadFile(xml), document);
}

// A root that is not there is bad input: named with the system's reason before any output.
TEST_F(ConsoleRun, MissingRootIsRefusedBeforeAnyOutput) {
  const string missing = root_ + "\\" + kMou + "\\gone";
  const auto run = testing_support::RunProgram(testing_support::ConsoleProgram("ramivue.exe"),
                                               {"--print", missing});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind("ramivue: " + missing + ": ", 0), 0u) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
}

TEST_F(ConsoleRun, HtmlPageIsReportedAsNotBuiltIn) {
  const string page = t_.path("tree.html");
  const auto run = testing_support::RunProgram(testing_support::ConsoleProgram("ramivue.exe"),
                                               {"--print", root_, "--html", page});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("not part of this build"), string::npos) << run.err;
  EXPECT_EQ(GetFileAttributesA(page.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
