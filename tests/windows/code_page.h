#pragma once
// Names in code page 936 (GBK) that test the double-byte rules. The first three end in the byte
// 0x5C, the backslash's value, as the trail byte of their character.
namespace cp936 {

inline constexpr const char* kCheng = "\xD5\x5C";            // 誠
inline constexpr const char* kMou = "\xD6\x5C";              // 謀
inline constexpr const char* kBing = "\x95\x5C";             // 昞
inline constexpr const char* kBiao = "\xB1\xED";             // 表
inline constexpr const char* kWenJian = "\xCE\xC4\xBC\xFE";  // 文件
// Two characters whose trail bytes are the ASCII letters "a" and "A": upper-casing bytes
// instead of characters would make them equal.
inline constexpr const char* kTrailLowerA = "\xC4\x61";  // 腶
inline constexpr const char* kTrailUpperA = "\xC4\x41";  // 腁

}  // namespace cp936
