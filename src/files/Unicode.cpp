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

// Length of the well-formed sequence at `i`, or 0 when the bytes there are not
// one. `maximal_subpart` receives how many bytes form a valid prefix of a sequence
// (the maximal subpart that one U+FFFD replaces).
size_t sequence_length(std::string_view text, size_t i, size_t& maximal_subpart)
{
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    maximal_subpart = 1;
    if (lead < 0x80)
        return 1;
    size_t length;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    for (size_t k = 1; k < length; ++k) {
        if (i + k >= text.size())
            return 0;
        unsigned char c = byte(i + k);
        unsigned char min = k == 1 ? low : 0x80;
        unsigned char max = k == 1 ? high : 0xBF;
        if (c < min || c > max)
            return 0;
        maximal_subpart = k + 1;
    }
    return length;
}

struct CaseMapDeleter {
    void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

UCaseMap* root_case_map()
{
    thread_local std::unique_ptr<UCaseMap, CaseMapDeleter> map = [] {
        UErrorCode status = U_ZERO_ERROR;
        return std::unique_ptr<UCaseMap, CaseMapDeleter>(ucasemap_open("", 0, &status));
    }();
    return map.get();
}

}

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

char32_t decode_code_point(std::string_view text, size_t offset, size_t& length)
{
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[offset + k]); };
    unsigned char lead = byte(0);
    if (lead < 0x80) {
        length = 1;
        return lead;
    }
    length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (offset + length > text.size()) {
        length = 1;
        return 0xFFFD;
    }
    char32_t code = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < length; ++k)
        code = (code << 6) | (byte(k) & 0x3F);
    return code;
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

bool is_valid_utf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        // Runs of ASCII are the common case; skip them eight bytes at a time.
        while (i + 8 <= text.size()) {
            uint64_t chunk;
            __builtin_memcpy(&chunk, text.data() + i, 8);
            if (chunk & 0x8080808080808080ull)
                break;
            i += 8;
        }
        if (i >= text.size())
            break;
        size_t subpart;
        size_t length = sequence_length(text, i, subpart);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string utf8_lossy(std::string_view bytes)
{
    if (is_valid_utf8(bytes))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    size_t i = 0;
    while (i < bytes.size()) {
        size_t subpart;
        size_t length = sequence_length(bytes, i, subpart);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            i += subpart;
        } else {
            out.append(bytes.substr(i, length));
            i += length;
        }
    }
    return out;
}

size_t code_point_count(std::string_view text)
{
    size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++count;
    return count;
}

}
