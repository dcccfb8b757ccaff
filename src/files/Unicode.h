#pragma once

#include <string>
#include <string_view>

namespace pavix::files {

// Full Unicode lower-casing of valid UTF-8 text (mappings that grow the text
// and the final-sigma rule included). ASCII text takes a fast path with the
// same result.
std::string lower_case(std::string_view text);
// The same into `out`, reusing its storage; for hot loops.
void lower_case_into(std::string_view text, std::string& out);

// Characters with the Unicode White_Space property.
bool is_white_space(char32_t code_point);
// `text` without leading and trailing white space; inner white space stays.
std::string trim_white_space(std::string_view text);
// `text` without any white-space character.
std::string remove_white_space(std::string_view text);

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
