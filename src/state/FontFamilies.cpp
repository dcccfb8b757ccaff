/*
 * Builds the list of installed font families in steps whose order matters: the names are gathered
 * from fontconfig, sorted by lower-case form, then cleared of repeats. The last step compares a
 * name with the one kept before it, so it relies on the sort to bring spellings such as "arial"
 * and "ARIAL" together. One vector passes through the steps and is changed in place; nothing is
 * held between calls.
 */
#include "FontFamilies.h"

#include <files/Unicode.h>

#include <algorithm>
#include <fontconfig/fontconfig.h>

namespace pavix {

namespace {

// Bytes outside A to Z pass through unchanged, so the UTF-8 forms of É and é stay different.
char ascii_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i]))
            return false;
    }
    return true;
}

// The face formats taken: TrueType and OpenType fonts and collections.
bool is_kept_font_file(std::string_view file)
{
    auto dot = file.rfind('.');
    // A slash after the last dot means the dot belongs to a folder, as in "/a.d/font", so the file
    // has no extension.
    if (dot == std::string_view::npos || file.find('/', dot) != std::string_view::npos)
        return false;
    std::string extension;
    for (char c : file.substr(dot + 1))
        extension.push_back(ascii_lower(c));
    return extension == "ttf" || extension == "ttc" || extension == "otf" || extension == "otc";
}

}

bool font_family_is_less(std::string_view a, std::string_view b)
{
    // std::string compares as unsigned bytes through char_traits<char>.
    return files::lower_case(a) < files::lower_case(b);
}

void sort_font_families(std::vector<std::string>& names)
{
    if (names.size() < 2)
        return;
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(names.size());
    // The key is complete before the name is moved from: std::move is a cast, and the pair takes
    // the string after both arguments are evaluated.
    for (auto& name : names)
        keyed.emplace_back(files::lower_case(name), std::move(name));
    std::stable_sort(keyed.begin(), keyed.end(), [](auto const& a, auto const& b) { return a.first < b.first; });
    for (size_t i = 0; i < names.size(); ++i)
        names[i] = std::move(keyed[i].second);
}

void dedup_font_families(std::vector<std::string>& names)
{
    if (names.empty())
        return;
    size_t kept = 1;
    for (size_t i = 1; i < names.size(); ++i) {
        if (equal_ignoring_ascii_case(names[i], names[kept - 1]))
            continue;
        if (kept != i)
            names[kept] = std::move(names[i]);
        ++kept;
    }
    names.resize(kept);
}

std::vector<std::string> collect_font_family_names()
{
    std::vector<std::string> names;
    // A configuration of its own for each call: fonts installed since the
    // last call are seen, and nothing stays behind.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        return names;
    for (auto set_name : { FcSetSystem, FcSetApplication }) {
        FcFontSet* set = FcConfigGetFonts(config, set_name);
        if (!set)
            continue;
        for (int i = 0; i < set->nfont; ++i) {
            FcPattern* face = set->fonts[i];
            FcChar8* file = nullptr;
            if (FcPatternGetString(face, FC_FILE, 0, &file) != FcResultMatch || !is_kept_font_file(reinterpret_cast<char const*>(file)))
                continue;
            FcChar8* family = nullptr;
            // The returned pointer belongs to the pattern, so the text is copied before the
            // configuration is destroyed.
            for (int n = 0; FcPatternGetString(face, FC_FAMILY, n, &family) == FcResultMatch; ++n)
                names.emplace_back(reinterpret_cast<char const*>(family));
        }
    }
    FcConfigDestroy(config);
    return names;
}

std::vector<std::string> installed_font_families()
{
    auto names = collect_font_family_names();
    sort_font_families(names);
    dedup_font_families(names);
    return names;
}

}
