#include "mask_glob.h"

#include <algorithm>
#include <cstddef>

namespace platform::detail {
namespace {

// Classic glob with backtracking over the last "*"; linear in practice.
bool Glob(const std::vector<std::int32_t>& mask, const std::vector<std::int32_t>& name) {
  std::size_t m = 0, n = 0, starM = SIZE_MAX, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || mask[m] == name[n])) {
      ++m;
      ++n;
    } else if (m < mask.size() && mask[m] == '*') {
      starM = m++;
      starN = n;
    } else if (starM != SIZE_MAX) {
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

}  // namespace

bool GlobMatch(std::vector<std::int32_t> mask, const std::vector<std::int32_t>& name) {
  if (Glob(mask, name)) return true;
  if (mask.size() < 2) return false;
  // Windows lets a trailing ".*" also match a name that has no extension at all.
  if (mask[mask.size() - 2] == '.' && mask.back() == '*') {
    mask.resize(mask.size() - 2);
    return Glob(mask, name);
  }
  // And a trailing "." stands for "no extension": "*." matches exactly the names without a dot.
  if (mask.back() == '.' && std::find(name.begin(), name.end(), '.') == name.end()) {
    mask.pop_back();
    return Glob(mask, name);
  }
  return false;
}

}  // namespace platform::detail
