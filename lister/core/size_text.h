#pragma once
#include <cstdint>
#include <string>

namespace lister {

/// The size text of a file: up to 1024 bytes the decimal count and "b" ("0b", "1024b"); above,
/// bytes / 1024 rounded to the nearest integer, halves to even, and "k" ("1k" for 1025, "2k"
/// for 1536 and for 2560, "4k" for 3584).
std::string FormatSize(std::uint64_t bytes);

}  // namespace lister
