#pragma once

// Writes ZIP archives byte by byte for tests, so that entry names reach the
// reader exactly as given (NUL bytes, "..", drive letters) and a CRC can be
// made wrong on purpose. Entries are stored, or compressed with Deflate.

#include <cstdint>
#include <string>
#include <vector>
#include <zlib.h>

namespace pavix::testing {

struct ZipTestEntry {
    std::string name;
    std::string content;
    // The Unix mode in the external attributes (type bits included); 0: none.
    uint32_t unix_mode { 0100644 };
    bool wrong_crc { false };
    bool deflate { false };
};

// Raw Deflate data of `bytes`, as ZIP entries hold it.
inline std::string zip_deflate(std::string const& bytes)
{
    z_stream stream {};
    deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, bytes.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

inline void zip_put(std::string& out, uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline std::string zip_archive(std::vector<ZipTestEntry> const& entries)
{
    std::string out;
    std::string directory;
    for (auto const& entry : entries) {
        uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<Bytef const*>(entry.content.data()), entry.content.size()));
        if (entry.wrong_crc)
            crc ^= 0xFFFFFFFF;
        std::string data = entry.deflate ? zip_deflate(entry.content) : entry.content;
        uint64_t offset = out.size();
        auto common = [&](std::string& to) {
            zip_put(to, 0, 2);  // flags
            zip_put(to, entry.deflate ? 8 : 0, 2);  // method
            zip_put(to, 0, 2);  // time
            zip_put(to, 0x21, 2);  // date: 1980-01-01
            zip_put(to, crc, 4);
            zip_put(to, data.size(), 4);
            zip_put(to, entry.content.size(), 4);
            zip_put(to, entry.name.size(), 2);
            zip_put(to, 0, 2);  // extra
        };
        zip_put(out, 0x04034b50, 4);
        zip_put(out, 20, 2);
        common(out);
        out += entry.name;
        out += data;

        zip_put(directory, 0x02014b50, 4);
        zip_put(directory, entry.unix_mode ? 0x0314 : 0x0014, 2);  // made by Unix (3) or MS-DOS
        zip_put(directory, 20, 2);
        common(directory);
        zip_put(directory, 0, 2);  // comment
        zip_put(directory, 0, 2);  // disk
        zip_put(directory, 0, 2);  // internal attributes
        zip_put(directory, uint64_t(entry.unix_mode) << 16, 4);
        zip_put(directory, offset, 4);
        directory += entry.name;
    }
    uint64_t start = out.size();
    out += directory;
    zip_put(out, 0x06054b50, 4);
    zip_put(out, 0, 4);
    zip_put(out, entries.size(), 2);
    zip_put(out, entries.size(), 2);
    zip_put(out, directory.size(), 4);
    zip_put(out, start, 4);
    zip_put(out, 0, 2);
    return out;
}

}
