// The JSON document of a run: its bytes, its escapes, and what a real parser reads from it.
#include <gtest/gtest.h>

#include <string>

#include "lister/core/json_tree.h"
#include "tests/support/python_reader.h"
#include "tests/support/temp_tree.h"

namespace {

using testing_support::PythonJson;
using testing_support::ReadFile;
using testing_support::TempTree;

// Each case gives one raw name to AppendJsonString, which appends the escaped text and returns
// whether the name was valid UTF-8. Invalid names still produce output, so the returned flag is
// the only sign that bytes were replaced.
TEST(JsonText, NamesAreEscapedAsJsonRequiresAndInvalidBytesReplaced) {
  struct Case {
    std::string name;
    std::string escaped;
    bool valid;
  };
  const Case cases[] = {
      {"plain.txt", "plain.txt", true},
      {"say \"hi\"", "say \\\"hi\\\"", true},
      {"back\\slash", "back\\\\slash", true},
      {"line\nfeed\rtab\t", "line\\nfeed\\rtab\\t", true},
      {std::string("\x01\x1f\b\f", 4), "\\u0001\\u001f\\b\\f", true},
      {"\x7f", "\x7f", true},  // JSON leaves DEL as it is
      {"中文 名字", "中文 名字", true},
      {"a\xff"
       "b",
       "a\xEF\xBF\xBD"
       "b",
       false},
      {"\xe4\xb8", "\xEF\xBF\xBD\xEF\xBF\xBD", false},                  // a cut character
      {"\xed\xa0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", false},  // a surrogate
  };
  for (const auto& c : cases) {
    // out starts empty for each case, so the comparison sees only that case's text.
    std::string out;
    EXPECT_EQ(lister::AppendJsonString(out, c.name), c.valid) << c.name;
    EXPECT_EQ(out, c.escaped) << c.name;
  }
}

TEST(JsonText, Base64IsTheStandardAlphabetWithPadding) {
  // Each three bytes become four characters. A final one or two bytes give two or three
  // characters, padded with = to four: "f" gives "Zg==" and "fo" gives "Zm8=". The last case needs
  // '/' from the alphabet and holds a zero byte, so it is built with an explicit length.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xff\xfe\x00", 3), "//4A"},
  };
  for (const auto& [bytes, text] : cases) {
    std::string out;
    lister::AppendBase64(out, bytes);
    EXPECT_EQ(out, text);
  }
}

// The root takes its full path as its name, and children take their own names. A File without a
// size leaves out the size key. A name that is not valid UTF-8 also carries name_bytes, the base64
// of its raw bytes: "b\xff" gives "Yv8=".
TEST(JsonTree, DocumentHasTheShapeOfATreeListing) {
  TempTree t;
  const std::string path = t.path("tree.json");
  lister::JsonTree json(path);
  json.OpenFolder("/r", "/r");
  json.File("a.txt", 12);
  json.File("b\xff", std::nullopt);
  json.OpenFolder("/r/sub", "sub");
  json.File("c", 0);
  json.CloseFolder();
  json.OpenFolder("/r/link", "link");
  json.CloseFolder();
  // A skipped folder is written whole, with the errno's text as error and empty contents, so no
  // CloseFolder follows it.
  json.SkippedFolder("/r/locked", "locked", EACCES);
  // This closes the root. The report then counts three directories (sub, link and locked, not the
  // root) and three files.
  json.CloseFolder();
  // Finish returns an empty string on success and a failure message otherwise.
  ASSERT_EQ(json.Finish(), "");
  EXPECT_EQ(ReadFile(path),
            "[\n"
            "  {\"type\":\"directory\",\"name\":\"/r\",\"contents\":[\n"
            "    {\"type\":\"file\",\"name\":\"a.txt\",\"size\":12},\n"
            "    {\"type\":\"file\",\"name\":\"b\xEF\xBF\xBD\",\"name_bytes\":\"Yv8=\"},\n"
            "    {\"type\":\"directory\",\"name\":\"sub\",\"contents\":[\n"
            "      {\"type\":\"file\",\"name\":\"c\",\"size\":0}\n"
            "    ]},\n"
            "    {\"type\":\"directory\",\"name\":\"link\",\"contents\":[]},\n"
            "    {\"type\":\"directory\",\"name\":\"locked\",\"error\":\"File access denied\","
            "\"contents\":[]}\n"
            "  ]},\n"
            "  {\"type\":\"report\",\"directories\":3,\"files\":3}\n"
            "]\n");
  EXPECT_EQ(PythonJson(path),
            "[{\"type\":\"directory\",\"name\":\"/r\",\"contents\":["
            "{\"type\":\"file\",\"name\":\"a.txt\",\"size\":12},"
            "{\"type\":\"file\",\"name\":\"b\\ufffd\",\"name_bytes\":\"Yv8=\"},"
            "{\"type\":\"directory\",\"name\":\"sub\",\"contents\":["
            "{\"type\":\"file\",\"name\":\"c\",\"size\":0}]},"
            "{\"type\":\"directory\",\"name\":\"link\",\"contents\":[]},"
            "{\"type\":\"directory\",\"name\":\"locked\",\"error\":\"File access denied\","
            "\"contents\":[]}]},"
            "{\"type\":\"report\",\"directories\":3,\"files\":3}]");
}

// Three folders are left open. Finish must close each one and still append the report, which
// counts only a and b as directories.
TEST(JsonTree, FinishClosesWhatAStoppedRunLeftOpen) {
  TempTree t;
  const std::string path = t.path("tree.json");
  lister::JsonTree json(path);
  json.OpenFolder("/r", "/r");
  json.OpenFolder("/r/a", "a");
  // A newline and a quote in a folder's name are escaped like any other name.
  json.OpenFolder("/r/a/b", "b\n\"");
  json.File("f", std::nullopt);
  ASSERT_EQ(json.Finish(), "");
  EXPECT_EQ(PythonJson(path),
            "[{\"type\":\"directory\",\"name\":\"/r\",\"contents\":["
            "{\"type\":\"directory\",\"name\":\"a\",\"contents\":["
            "{\"type\":\"directory\",\"name\":\"b\\n\\\"\",\"contents\":["
            "{\"type\":\"file\",\"name\":\"f\"}]}]}]},"
            "{\"type\":\"report\",\"directories\":2,\"files\":1}]");
}

TEST(JsonTree, DeepTreesStayValidWithABoundedIndent) {
  TempTree t;
  const std::string path = t.path("deep.json");
  lister::JsonTree json(path);
  json.OpenFolder("/r", "/r");
  // Each OpenFolder nests one level below the last, giving 300 levels under the root.
  for (int i = 0; i < 300; ++i) json.OpenFolder("x", "x");
  json.File("leaf", std::nullopt);
  ASSERT_EQ(json.Finish(), "");
  const std::string bytes = ReadFile(path);
  // The indent grows two spaces per level. Finding no run of 130 spaces means it stops growing by
  // depth 65 while nesting goes on, and the report still counts all 300 folders.
  EXPECT_EQ(bytes.find(std::string(2 * 65, ' ')), std::string::npos);
  EXPECT_NE(PythonJson(path).find("{\"type\":\"report\",\"directories\":300,\"files\":1}"),
            std::string::npos);
}

// The JsonTree is destroyed without Finish, and the earlier file keeps its content.
TEST(JsonTree, UnfinishedDocumentLeavesTheEarlierFile) {
  TempTree t;
  t.file("tree.json", "earlier");
  {
    lister::JsonTree json(t.path("tree.json"));
    json.OpenFolder("/r", "/r");
    json.File("a", std::nullopt);
  }
  EXPECT_EQ(ReadFile(t.path("tree.json")), "earlier");
}

TEST(JsonTree, FileThatCannotBeCreatedIsNamed) {
  TempTree t;
  // The parent folder does not exist, so creation fails at construction and Failed reports it at
  // once. Later calls are still accepted, and Finish returns a message that names the path.
  lister::JsonTree json(t.path("missing/tree.json"));
  EXPECT_TRUE(json.Failed());
  json.OpenFolder("/r", "/r");
  const std::string failure = json.Finish();
  EXPECT_NE(failure.find("missing/tree.json"), std::string::npos) << failure;
}

}  // namespace
