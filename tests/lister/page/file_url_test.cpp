// URLs both ways: the one reading of a file URL that the stylesheet's address and a
// stylesheet's reads go through (the scheme's case, the host, escapes, relative references and
// other schemes), and the page's hrefs written as libxml2 writes them.
#include <gtest/gtest.h>
#include <libxml/uri.h>
#include <libxml/xmlmemory.h>

#include <optional>
#include <string>
#include <vector>

#include "lister/core/percent_encoding.h"
#include "lister/page/file_url.h"

namespace {

struct UrlCase {
  const char* reference;
  std::optional<std::string> path;  // nullopt: names no local file
};

class LocalPathOf : public testing::TestWithParam<UrlCase> {};

TEST_P(LocalPathOf, GivesThePathOrNone) {
  EXPECT_EQ(lister::LocalPathOf(GetParam().reference), GetParam().path)
      << "reference: " << GetParam().reference;
}

const auto kNone = std::nullopt;

INSTANTIATE_TEST_SUITE_P(SchemeCase, LocalPathOf,
                         testing::Values(UrlCase{"file:///tmp/a.xsl", "/tmp/a.xsl"},
                                         UrlCase{"FILE:///tmp/a.xsl", "/tmp/a.xsl"},
                                         UrlCase{"File:///tmp/a.xsl", "/tmp/a.xsl"},
                                         UrlCase{"file:/tmp/a.xsl", "/tmp/a.xsl"}));

INSTANTIATE_TEST_SUITE_P(Hosts, LocalPathOf,
                         testing::Values(UrlCase{"file://localhost/tmp/a.xsl", "/tmp/a.xsl"},
                                         UrlCase{"file://LocalHost/tmp/a.xsl", "/tmp/a.xsl"},
                                         UrlCase{"file://other/tmp/a.xsl", kNone},
                                         UrlCase{"file://tree.xsl",
                                                 kNone},  // a host, not a name in the folder
                                         UrlCase{"file://127.0.0.1/tmp/a.xsl", kNone},
                                         UrlCase{"//other/tmp/a.xsl", kNone},
                                         UrlCase{"file://user@localhost/tmp/a.xsl", kNone},
                                         UrlCase{"file://localhost:21/tmp/a.xsl", kNone}));

INSTANTIATE_TEST_SUITE_P(
    Escapes, LocalPathOf,
    testing::Values(UrlCase{"file:///tmp/a%20b/c%25d.xsl", "/tmp/a b/c%d.xsl"},
                    UrlCase{"file:///tmp/%E6%96%87.xsl", "/tmp/\xE6\x96\x87.xsl"},
                    UrlCase{"file:///tmp/%e6%96%87.xsl", "/tmp/\xE6\x96\x87.xsl"},
                    UrlCase{"sub%20dir/x.xsl", "sub dir/x.xsl"},
                    // What a URL may not hold stands for itself, as in a plain path.
                    UrlCase{"/tmp/a b/x.xsl", "/tmp/a b/x.xsl"},
                    UrlCase{"/tmp/\xE6\x96\x87/x.xsl", "/tmp/\xE6\x96\x87/x.xsl"},
                    UrlCase{"/tmp/100%/x.xsl", "/tmp/100%/x.xsl"},
                    UrlCase{"/tmp/%zz.xsl", "/tmp/%zz.xsl"}, UrlCase{"/tmp/a%2", "/tmp/a%2"},
                    // No path holds a NUL: cutting it there would name another file.
                    UrlCase{"file:///tmp/tree.xsl%00.png", kNone}, UrlCase{"tree.xsl%00", kNone}));

INSTANTIATE_TEST_SUITE_P(
    Relative, LocalPathOf,
    testing::Values(UrlCase{"tree.xsl", "tree.xsl"}, UrlCase{"./tree.xsl", "./tree.xsl"},
                    UrlCase{"../tree.xsl", "../tree.xsl"},
                    UrlCase{"/tmp/tree.xsl", "/tmp/tree.xsl"},
                    // A file URL always names an absolute path.
                    UrlCase{"file:tree.xsl", kNone}, UrlCase{"", kNone}, UrlCase{"file:", kNone},
                    UrlCase{"file://", kNone}, UrlCase{"file://localhost", kNone},
                    // A query or fragment is no part of a file's name.
                    UrlCase{"tree.xsl#top", kNone}, UrlCase{"tree.xsl?v=2", kNone},
                    UrlCase{"file:///tmp/tree.xsl?v=2", kNone}));

INSTANTIATE_TEST_SUITE_P(OtherSchemes, LocalPathOf,
                         testing::Values(UrlCase{"http://127.0.0.1/tree.xsl", kNone},
                                         UrlCase{"HTTPS://example.com/tree.xsl", kNone},
                                         UrlCase{"ftp://localhost/tmp/tree.xsl", kNone},
                                         UrlCase{"data:text/xml,%3Ca/%3E", kNone},
                                         UrlCase{"javascript:alert(1)", kNone},
                                         UrlCase{"ramivue:/tree.xsl", kNone},
                                         UrlCase{"files:///tmp/tree.xsl", kNone}));

// The page writer renders hrefs byte for byte as libxslt's serialiser, which escapes them with
// xmlURIEscapeStr and these kept bytes: the same for every byte, alone and in one run.
TEST(UriEncoded, HrefsMatchLibxml2OnEveryByte) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  std::vector<std::string> inputs;
  for (const char c : all) inputs.emplace_back(1, c);
  inputs.push_back(all);
  for (const std::string& input : inputs) {
    xmlChar* theirs = xmlURIEscapeStr(BAD_CAST input.c_str(), BAD_CAST "@/:=?;#%&,+<>");
    ASSERT_NE(theirs, nullptr);
    const std::string expected = reinterpret_cast<const char*>(theirs);
    xmlFree(theirs);
    std::string ours;
    lister::AppendUriEncoded(ours, input, lister::kHrefKept);
    EXPECT_EQ(ours, expected) << "byte " << static_cast<int>(static_cast<unsigned char>(input[0]));
  }
}

}  // namespace
