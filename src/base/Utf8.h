#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pavix {

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool is_valid_utf8(std::string_view text);
// `bytes` as UTF-8 text, each maximal ill-formed subsequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Number of code points of valid UTF-8 text.
size_t code_point_count(std::string_view text);

// Decodes the code point of valid UTF-8 at `offset`; sets `length` to its
// byte length.
char32_t decode_code_point(std::string_view text, size_t offset, size_t& length);

}
