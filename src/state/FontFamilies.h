#pragma once

// The family names of the installed fonts, for the page's font picker.

#include <string>
#include <string_view>
#include <vector>

namespace pavix {

// The order of the list: by the full Unicode lower-case form, compared
// byte by byte in UTF-8; a prefix comes before the longer name.
bool font_family_is_less(std::string_view a, std::string_view b);

// Stable: names whose lower-case forms are equal keep their order.
void sort_font_families(std::vector<std::string>& names);

// Drops each name equal, ignoring the case of ASCII letters only, to the
// last name kept before it.
void dedup_font_families(std::vector<std::string>& names);

// Every family name (in every language) of every TrueType or OpenType face
// that fontconfig knows, in its order, repeats included.
std::vector<std::string> collect_font_family_names();

// Collected, sorted and freed of repeats. Never fails; no fonts, no names.
std::vector<std::string> installed_font_families();

}
