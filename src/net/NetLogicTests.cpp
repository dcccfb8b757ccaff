// The pure parts of the HTTP client and the ZIP reader: reason phrases,
// entry names, and the raw names of the central directory.
#include <net/HttpStatus.h>
#include <net/ZipEntryNames.h>

#include <gtest/gtest.h>

#include <cstdint>

using namespace pavix::net;

// Codes without a phrase keep their number in the text, including 0 and codes within the ranges in
// use, such as 299.
TEST(HttpStatus, StandardPhrasesAndUnknownCodes)
{
    struct Case {
        long status;
        char const* text;
    };
    for (auto const& row : std::vector<Case> {
             { 200, "200 OK" },
             { 404, "404 Not Found" },
             { 500, "500 Internal Server Error" },
             { 418, "418 I'm a teapot" },
             { 599, "599 <unknown status code>" },
             { 299, "299 <unknown status code>" },
             { 0, "0 <unknown status code>" },
         })
        EXPECT_EQ(http_status_text(row.status), row.text) << row.status;
}

TEST(ZipEntryNames, SkippedNamesAndNormalisedPlaces)
{
    struct Case {
        std::string raw;
        // No value means that the name has to be refused. The folder flag is compared only for
        // accepted names.
        std::optional<std::string> path;
        bool folder;
    };
    // Both slashes separate. Dot segments are resolved as long as they stay inside the root, so
    // "a/b/../../c/" ends as "c". Refused are names that climb out, absolute and server paths, a
    // single letter before a colon, and an embedded NUL. A longer word before a colon is an
    // ordinary name.
    for (auto const& row : std::vector<Case> {
             { "bin/clangd", "bin/clangd", false },
             { "bin\\clangd", "bin/clangd", false },
             { "a/../b.txt", "b.txt", false },
             { "./a/./b", "a/b", false },
             { "a//b", "a/b", false },
             { "lib/", "lib", true },
             { "lib\\", "lib", true },
             { "a/..", "", false },
             { "./", "", true },
             { "a/b/../../c/", "c", true },
             { "name:with:colons", "name:with:colons", false },
             { "...", "...", false },
             { "../evil.txt", std::nullopt, false },
             { "a/../../evil.txt", std::nullopt, false },
             { "..\\evil.txt", std::nullopt, false },
             { "/abs.txt", std::nullopt, false },
             { "\\abs.txt", std::nullopt, false },
             { "C:\\x.txt", std::nullopt, false },
             { "c:x.txt", std::nullopt, false },
             { "\\\\server\\share\\x.txt", std::nullopt, false },
             { "//server/share/x.txt", std::nullopt, false },
             { std::string("a\0b.txt", 7), std::nullopt, false },
         }) {
        auto name = safe_entry_name(row.raw);
        ASSERT_EQ(name.has_value(), row.path.has_value()) << row.raw;
        if (!name)
            continue;
        EXPECT_EQ(name->path, *row.path) << row.raw;
        EXPECT_EQ(name->is_folder, row.folder) << row.raw;
    }
}

namespace {

void put_le(std::string& out, uint64_t value, int width)
{
    // Lowest byte first, as ZIP stores numbers: 0x02014b50 in four bytes comes out as 50 4b 01 02,
    // which starts with "PK".
    for (int i = 0; i < width; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A central directory with the given names (no data: only the directory is
// read) and its end record, after `comment` bytes of end comment.
std::string directory_of(std::vector<std::string> const& names, std::string const& comment = {})
{
    // Ten bytes in front, so that the directory's offset is 10 and a reader that assumed 0 would
    // fail.
    std::string out = "local data";
    uint64_t start = out.size();
    for (auto const& name : names) {
        put_le(out, 0x02014b50, 4);
        // The zeros stand for fields that these tests leave blank. They put the name's length at
        // offset 28, and the lengths of the extra field and comment after it. Twelve more bytes
        // complete the 46 before the name.
        out += std::string(24, '\0');
        put_le(out, name.size(), 2);
        put_le(out, 0, 2);
        put_le(out, 0, 2);
        out += std::string(12, '\0');
        out += name;
    }
    uint64_t size = out.size() - start;
    put_le(out, 0x06054b50, 4);
    // Two disk numbers of two bytes each, written as one zero.
    put_le(out, 0, 4);
    put_le(out, names.size(), 2);
    put_le(out, names.size(), 2);
    put_le(out, size, 4);
    put_le(out, start, 4);
    // Has to match the comment that follows, as it tells where the archive ends.
    put_le(out, comment.size(), 2);
    return out + comment;
}

}

TEST(ZipEntryNames, CentralDirectoryKeepsRawBytes)
{
    // The explicit length keeps the NUL and the "c" after it, where a plain literal would end at
    // "b".
    std::vector<std::string> names { "a.txt", std::string("b\0c", 3), "dir/" };
    EXPECT_EQ(central_directory_names(directory_of(names)), names);
    // The comment moves the end record away from the last 22 bytes, and it still has to be found.
    EXPECT_EQ(central_directory_names(directory_of(names, "a comment")), names);
    EXPECT_EQ(central_directory_names(directory_of({})), std::vector<std::string> {});
    // An archive without entries gives an empty list, while text that is no archive gives no
    // value.
    EXPECT_EQ(central_directory_names("not an archive"), std::nullopt);
    std::string cut = directory_of(names);
    // The directory starts at 10, so this cuts into the first entry's signature and header. The
    // answer has to be no value rather than a partial list.
    cut.erase(12, 10);
    EXPECT_EQ(central_directory_names(cut), std::nullopt);
}
