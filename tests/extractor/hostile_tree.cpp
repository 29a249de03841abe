/*
 * Builds a tree of awkward names and links on disk, and the exact list bytes the extractor should
 * write for it. MakeNames creates the entries; NamesWithEverything and NamesBare hold the lines
 * expected under two option sets, leaving "@" for Rooted to swap for the real root; ListBytes
 * frames any such lines as a list file.
 */
#include "tests/extractor/hostile_tree.h"

namespace hostile {

// Each line gets CR LF, then three more CR LF, two tabs, the summary text and the line count;
// {"a","b"} ends in "\r\n\r\n\r\n\t\t" + text + "2\r\n", and an empty vector still gives the
// framing with 0.
std::string ListBytes(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += line + "\r\n";
  return out + "\r\n\r\n\r\n\t\t提取的文件名总数为：" + std::to_string(lines.size()) + "\r\n";
}

void MakeNames(testing_support::TempTree& t) {
  t.file("0lf\nname.txt")
      .file("1cr\rname.txt")
      .file("2tab\tname.txt")
      .file("3bell\aname.txt")
      .file("4bad\xff\xfe.txt")
      .file("5%#?.txt")
      .file("6&<>\"'.txt")
      .file("7" + std::string(245, 'n') + ".txt")
      .file("报告 二〇二四.docx")
      .file("d\nir/inner.txt")
      .link("8up", "..")
      .link("9a", "9b")
      .link("9b", "9a")
      .link("9dangling", "nowhere")
      .link("9flink", "5%#?.txt");
}

std::vector<std::string> NamesWithEverything() {
  return {"@/0lf?name.txt",
          "@/1cr?name.txt",
          "@/2tab?name.txt",
          "@/3bell?name.txt",
          "@/4bad\xEF\xBF\xBD\xEF\xBF\xBD.txt",
          "@/5%#?.txt",
          "@/6&<>\"'.txt",
          "@/7" + std::string(245, 'n') + ".txt",
          "@/9a",
          "@/9b",
          "@/9dangling",
          "@/9flink",
          "@/d?ir/inner.txt",
          "@/报告 二〇二四.docx"};
}

std::vector<std::string> NamesBare() {
  return {"0lf?name",
          "1cr?name",
          "2tab?name",
          "3bell?name",
          "4bad\xEF\xBF\xBD\xEF\xBF\xBD",
          "5%#?",
          "6&<>\"'",
          "7" + std::string(245, 'n'),
          "9a",
          "9b",
          "9dangling",
          "9flink",
          "inner",
          "报告 二〇二四"};
}

std::vector<std::string> Rooted(std::vector<std::string> lines, const std::string& root) {
  for (auto& line : lines) {
    if (line.starts_with("@")) line.replace(0, 1, root);
  }
  return lines;
}

// Prefixes are root/, root/d/, root/d/d/ and so on, walked deepest first, each giving f.txt then
// z/g.txt: depth 2 yields root/d/f.txt, root/d/z/g.txt, root/f.txt, root/z/g.txt.
std::vector<std::string> CombLines(const std::string& root, int depth) {
  std::vector<std::string> prefixes;
  std::string prefix = root + "/";
  for (int level = 0; level < depth; ++level, prefix += "d/") prefixes.push_back(prefix);
  std::vector<std::string> lines;
  for (auto p = prefixes.rbegin(); p != prefixes.rend(); ++p) {
    lines.push_back(*p + "f.txt");
    lines.push_back(*p + "z/g.txt");
  }
  return lines;
}

}  // namespace hostile
