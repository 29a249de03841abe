/*
 * Matches gitignore-style patterns. ParseFile turns each line into a pattern with negated,
 * folder-only and anchored flags. Matches applies the glob to the relative path when the pattern
 * is anchored, else to the bare name. Match is a recursive backtracking matcher: "*", "?" and
 * classes never cross '/', while "**" standing alone between slashes spans any number of folders.
 * MatchClass evaluates a bracket class one byte at a time and reports a malformed class as -1,
 * which fails the match.
 */
#include "ignore_pattern.h"

#include <cctype>

namespace platform {
namespace {

// `known` is false for an unrecognised class name, and the caller then rejects the whole class.
bool InNamedClass(std::string_view name, unsigned char c, bool& known) {
  known = true;
  if (name == "alnum") return std::isalnum(c);
  if (name == "alpha") return std::isalpha(c);
  if (name == "blank") return c == ' ' || c == '\t';
  if (name == "cntrl") return std::iscntrl(c);
  if (name == "digit") return std::isdigit(c);
  if (name == "graph") return std::isgraph(c);
  if (name == "lower") return std::islower(c);
  if (name == "print") return std::isprint(c);
  if (name == "punct") return std::ispunct(c);
  if (name == "space") return std::isspace(c);
  if (name == "upper") return std::isupper(c);
  if (name == "xdigit") return std::isxdigit(c);
  known = false;
  return false;
}

// The class opening at glob[i] ("[") against byte `c`: 1 matched, 0 not, -1 a class that is
// never closed or names no known set, which makes the whole pattern match nothing, as in git.
// `end` receives the index past its "]".
int MatchClass(std::string_view g, std::size_t i, unsigned char c, std::size_t& end) {
  std::size_t j = i + 1;
  const bool negate = j < g.size() && (g[j] == '!' || g[j] == '^');
  if (negate) ++j;
  bool found = false;
  int prev = -1;  // the last single byte, which a "-" may make a range from
  // A "]" met first, right after "[" or the negation, is a literal, so "[]a]" matches ']'.
  for (bool first = true;; first = false) {
    if (j >= g.size()) return -1;
    unsigned char p = static_cast<unsigned char>(g[j]);
    if (p == ']' && !first) break;
    if (p == '\\') {
      if (++j >= g.size()) return -1;
      p = static_cast<unsigned char>(g[j]);
    } else if (p == '-' && prev >= 0 && j + 1 < g.size() && g[j + 1] != ']') {
      if (g[++j] == '\\' && ++j >= g.size()) return -1;
      const auto hi = static_cast<unsigned char>(g[j]);
      if (c >= prev && c <= hi) found = true;
      prev = -1;
      ++j;
      continue;
    } else if (p == '[' && j + 1 < g.size() && g[j + 1] == ':') {
      const std::size_t close = g.find(":]", j + 2);
      if (close != std::string_view::npos) {
        bool known = false;
        if (InNamedClass(g.substr(j + 2, close - j - 2), c, known)) found = true;
        if (!known) return -1;
        prev = -1;
        j = close + 2;
        continue;
      }
    }
    if (c == p) found = true;
    prev = p;
    ++j;
  }
  end = j + 1;
  return found != negate ? 1 : 0;
}

bool Match(std::string_view g, std::size_t gi, std::string_view t, std::size_t ti) {
  while (gi < g.size()) {
    const char p = g[gi];
    if (p == '*') {
      const std::size_t stars = gi;
      while (gi < g.size() && g[gi] == '*') ++gi;
      // Stars count as "**" only when two or more stand alone between slashes or the pattern's
      // ends; "a**b" acts like a single "*".
      const bool bounded = gi - stars >= 2 && (stars == 0 || g[stars - 1] == '/') &&
                           (gi == g.size() || g[gi] == '/');
      if (bounded) {
        if (gi == g.size()) return true;  // "/**" at the end: everything below
        // "**/": none or more folders, so the rest starts here or after any later "/".
        for (std::size_t k = ti;;) {
          if (Match(g, gi + 1, t, k)) return true;
          const std::size_t slash = t.find('/', k);
          if (slash == std::string_view::npos) return false;
          k = slash + 1;
        }
      }
      // A trailing "*" matches the rest only if it contains no '/'.
      if (gi == g.size()) return t.find('/', ti) == std::string_view::npos;
      // Tries every split point for "*", but never past a '/'.
      for (std::size_t k = ti;; ++k) {
        if (Match(g, gi, t, k)) return true;
        if (k >= t.size() || t[k] == '/') return false;
      }
    }
    if (ti >= t.size()) return false;
    if (p == '?') {
      if (t[ti] == '/') return false;
      ++gi;
    } else if (p == '[') {
      std::size_t end = 0;
      if (t[ti] == '/' || MatchClass(g, gi, static_cast<unsigned char>(t[ti]), end) != 1) {
        return false;
      }
      gi = end;
    } else {
      // A backslash makes the next pattern byte literal.
      if (p == '\\' && ++gi >= g.size()) return false;  // a trailing "\" matches nothing
      if (g[gi] != t[ti]) return false;
      ++gi;
    }
    ++ti;
  }
  return ti == t.size();
}

// Drops trailing spaces that no backslash escapes, as git does (tabs stay).
void TrimTrailingSpaces(std::string_view& line) {
  std::size_t keep = line.size();
  bool inSpaces = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ' ') {
      if (!inSpaces) keep = i;
      inSpaces = true;
      continue;
    }
    if (line[i] == '\\' && ++i >= line.size()) return;
    inSpaces = false;
  }
  if (inSpaces) line = line.substr(0, keep);
}

}  // namespace

bool WildMatch(std::string_view glob, std::string_view text) { return Match(glob, 0, text, 0); }

std::vector<IgnorePattern> IgnorePattern::ParseFile(std::string_view text) {
  // Three specific leading bytes are removed when the text starts with them.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<IgnorePattern> patterns;
  while (!text.empty()) {
    const std::size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    // Comment and empty lines are tested before the '\r' is cut; a line that holds only "\r" ends
    // up empty and is skipped later.
    if (line.empty() || line[0] == '#') continue;
    if (line.back() == '\r') line.remove_suffix(1);
    TrimTrailingSpaces(line);
    IgnorePattern pattern;
    if (!line.empty() && line[0] == '!') {
      pattern.negated_ = true;
      line.remove_prefix(1);
    }
    if (!line.empty() && line.back() == '/') {
      pattern.folderOnly_ = true;
      line.remove_suffix(1);
    }
    // Anchoring is judged after the trailing "/" is cut and before the leading one is removed. So
    // "foo/" is unanchored, while "/foo" and "a/b" are anchored.
    pattern.anchored_ = line.find('/') != std::string_view::npos;
    if (!line.empty() && line[0] == '/') line.remove_prefix(1);
    if (line.empty()) continue;
    pattern.glob_ = line;
    patterns.push_back(std::move(pattern));
  }
  return patterns;
}

bool IgnorePattern::Matches(std::string_view rel, std::string_view name, bool folder) const {
  // A folder-only pattern never matches a file.
  if (folderOnly_ && !folder) return false;
  return WildMatch(glob_, anchored_ ? rel : name);
}

}  // namespace platform
