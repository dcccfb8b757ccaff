/*
 * Reads the raw entry names out of a ZIP archive's bytes and turns a raw name into a relative path
 * below the destination. The two halves share no state: one walks the central directory by its
 * offsets, the other works on text alone. Both give nullopt instead of a partial answer.
 */
#include "ZipEntryNames.h"

#include <cstdint>

namespace pavix::net {

namespace {

bool is_separator(char c)
{
    return c == '/' || c == '\\';
}

bool is_ascii_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The caller must have checked that `width` bytes, at most 8, lie at `offset`. The bytes 50 4b 05
// 06 read as 0x06054b50; going through unsigned char keeps a byte above 0x7f from sign-extending
// over the higher ones.
uint64_t read_le(std::string_view bytes, size_t offset, size_t width)
{
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i)
        value |= uint64_t(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
    return value;
}

constexpr uint32_t END_SIGNATURE = 0x06054b50;
constexpr uint32_t ZIP64_LOCATOR_SIGNATURE = 0x07064b50;
constexpr uint32_t ZIP64_END_SIGNATURE = 0x06064b50;
constexpr uint32_t ENTRY_SIGNATURE = 0x02014b50;
constexpr size_t END_SIZE = 22;
constexpr size_t ENTRY_SIZE = 46;

}

std::optional<SafeEntryName> safe_entry_name(std::string_view raw)
{
    if (raw.find('\0') != std::string_view::npos)
        return std::nullopt;
    if (!raw.empty() && is_separator(raw.front()))
        return std::nullopt;
    if (raw.size() >= 2 && is_ascii_letter(raw[0]) && raw[1] == ':')
        return std::nullopt;
    SafeEntryName name;
    // Taken from the raw name, since the joined path never ends in a separator.
    name.is_folder = !raw.empty() && is_separator(raw.back());
    std::vector<std::string_view> components;
    size_t start = 0;
    // Runs one step past the end so that the last component is taken too. "a//./b/../c" gives
    // "a/c"; "a/../../b" fails at its second "..", when the list is already empty.
    for (size_t i = 0; i <= raw.size(); ++i) {
        if (i < raw.size() && !is_separator(raw[i]))
            continue;
        std::string_view part = raw.substr(start, i - start);
        start = i + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (components.empty())
                return std::nullopt;
            components.pop_back();
            continue;
        }
        components.push_back(part);
    }
    for (auto part : components) {
        if (!name.path.empty())
            name.path += '/';
        name.path += part;
    }
    return name;
}

std::optional<std::vector<std::string>> central_directory_names(std::string_view archive)
{
    if (archive.size() < END_SIZE)
        return std::nullopt;
    // The end record sits within the last 64 KiB plus its own size (the
    // comment's longest); search backwards for its signature.
    size_t lowest = archive.size() > END_SIZE + 0xFFFF ? archive.size() - END_SIZE - 0xFFFF : 0;
    std::optional<size_t> end;
    for (size_t at = archive.size() - END_SIZE + 1; at-- > lowest;) {
        if (read_le(archive, at, 4) == END_SIGNATURE) {
            end = at;
            break;
        }
    }
    if (!end)
        return std::nullopt;
    uint64_t count = read_le(archive, *end + 10, 2);
    uint64_t offset = read_le(archive, *end + 16, 4);
    // Either field at its maximum points to ZIP64, whose 20-byte locator sits right before the end
    // record and holds the offset of the record with the 64-bit values.
    if (count == 0xFFFF || offset == 0xFFFFFFFF) {
        if (*end < 20 || read_le(archive, *end - 20, 4) != ZIP64_LOCATOR_SIGNATURE)
            return std::nullopt;
        uint64_t record = read_le(archive, *end - 20 + 8, 8);
        if (record > archive.size() || archive.size() - record < 56 || read_le(archive, record, 4) != ZIP64_END_SIGNATURE)
            return std::nullopt;
        count = read_le(archive, record + 32, 8);
        offset = read_le(archive, record + 48, 8);
    }
    std::vector<std::string> names;
    for (uint64_t i = 0; i < count; ++i) {
        // Subtracting after the first test avoids the overflow that offset + ENTRY_SIZE could
        // have. An overstated count ends here too, as each entry moves the offset on by at least
        // 46.
        if (offset > archive.size() || archive.size() - offset < ENTRY_SIZE || read_le(archive, offset, 4) != ENTRY_SIGNATURE)
            return std::nullopt;
        uint64_t name_length = read_le(archive, offset + 28, 2);
        uint64_t extra_length = read_le(archive, offset + 30, 2);
        uint64_t comment_length = read_le(archive, offset + 32, 2);
        if (archive.size() - offset - ENTRY_SIZE < name_length)
            return std::nullopt;
        names.emplace_back(archive.substr(offset + ENTRY_SIZE, name_length));
        offset += ENTRY_SIZE + name_length + extra_length + comment_length;
    }
    return names;
}

}
