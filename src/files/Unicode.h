#pragma once

#include <base/Utf8.h>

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

// The UTF-8 helpers of the base library, under their old names here.
using pavix::code_point_count;
using pavix::decode_code_point;
using pavix::is_valid_utf8;
using pavix::utf8_lossy;

}
