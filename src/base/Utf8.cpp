/*
 * Checks, repairs, counts and decodes UTF-8. One private routine judges the sequence at a given
 * position; validation stops at its first refusal, while the lossy conversion uses the prefix
 * length it reports to decide how many bytes one replacement character covers. Decoding and
 * counting do not validate, so they rely on text that is already well-formed.
 */
#include "Utf8.h"

#include <cstdint>

namespace pavix {

namespace {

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
    // The second byte's range is what keeps out overlong forms, surrogates and values above
    // U+10FFFF. After 0xE0 it starts at 0xA0, so E0 80 80 is refused at k = 1 with a subpart of 1.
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
        // For E2 82 followed by 'a' this reaches 2 before the refusal, so both bytes become a
        // single U+FFFD.
        maximal_subpart = k + 1;
    }
    return length;
}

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
    // Example E2 82 AC: 0xE2 & 0x0F is 2, the next byte makes 0x82, and the last makes 0x20AC.
    char32_t code = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < length; ++k)
        code = (code << 6) | (byte(k) & 0x3F);
    return code;
}

bool is_valid_utf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        // Runs of ASCII are the common case; skip them eight bytes at a time.
        while (i + 8 <= text.size()) {
            uint64_t chunk;
            __builtin_memcpy(&chunk, text.data() + i, 8);
            // A non-ASCII byte has its top bit set, wherever it sits in the chunk, so byte order
            // does not matter.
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
