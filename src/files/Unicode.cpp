/*
 * Lower-cases text and strips white space from it, leaving the Unicode rules to ICU. Lower-casing
 * handles ASCII by itself and falls back to the unchanged text when ICU fails, so callers get no
 * error. The white-space functions step through the text by whole code points and copy the
 * original bytes.
 */
#include "Unicode.h"

#include <unicode/uchar.h>
#include <unicode/ucasemap.h>

#include <memory>

namespace pavix::files {

namespace {

bool is_ascii(std::string_view text)
{
    for (unsigned char c : text)
        if (c >= 0x80)
            return false;
    return true;
}

struct CaseMapDeleter {
    void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

// Each thread opens its own map on first use and closes it when the thread ends. A failed open
// leaves null for the rest of that thread's life.
UCaseMap* root_case_map()
{
    thread_local std::unique_ptr<UCaseMap, CaseMapDeleter> map = [] {
        UErrorCode status = U_ZERO_ERROR;
        return std::unique_ptr<UCaseMap, CaseMapDeleter>(ucasemap_open("", 0, &status));
    }();
    return map.get();
}

}

// `text` must not view into `out`, which is cleared before `text` is read.
void lower_case_into(std::string_view text, std::string& out)
{
    out.clear();
    if (is_ascii(text)) {
        out.resize(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            out[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        }
        return;
    }
    UCaseMap* map = root_case_map();
    if (!map) {
        out.assign(text);
        return;
    }
    // Lower-casing grows a text by at most three times (U+0130 and friends).
    out.resize(text.size() * 3 + 4);
    UErrorCode status = U_ZERO_ERROR;
    int32_t written = ucasemap_utf8ToLower(map, out.data(), static_cast<int32_t>(out.size()), text.data(),
        static_cast<int32_t>(text.size()), &status);
    // On overflow ICU reports the length it needs, so a second call with that much room suffices.
    // The status is reset first because ICU calls do nothing when handed a failure.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(static_cast<size_t>(written));
        status = U_ZERO_ERROR;
        written = ucasemap_utf8ToLower(map, out.data(), static_cast<int32_t>(out.size()), text.data(),
            static_cast<int32_t>(text.size()), &status);
    }
    if (U_FAILURE(status)) {
        out.assign(text);
        return;
    }
    out.resize(static_cast<size_t>(written));
}

std::string lower_case(std::string_view text)
{
    std::string out;
    lower_case_into(text, out);
    return out;
}

bool is_white_space(char32_t code_point)
{
    return u_hasBinaryProperty(static_cast<UChar32>(code_point), UCHAR_WHITE_SPACE);
}

std::string trim_white_space(std::string_view text)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t length;
        char32_t c = decode_code_point(text, start, length);
        if (!is_white_space(c))
            break;
        start += length;
    }
    // `end` moves only past characters that are not white space, so inner gaps stay and trailing
    // ones fall away. For " a b ", start is 1 and end becomes 2, then 4, giving "a b"; an
    // all-white text leaves both equal and gives an empty string.
    size_t end = start;
    size_t offset = start;
    while (offset < text.size()) {
        size_t length;
        char32_t c = decode_code_point(text, offset, length);
        offset += length;
        if (!is_white_space(c))
            end = offset;
    }
    return std::string(text.substr(start, end - start));
}

std::string remove_white_space(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t offset = 0;
    while (offset < text.size()) {
        size_t length;
        char32_t c = decode_code_point(text, offset, length);
        if (!is_white_space(c))
            out.append(text.substr(offset, length));
        offset += length;
    }
    return out;
}

}
