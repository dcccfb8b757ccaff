#pragma once

#include <base/Result.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pavix::host {

// One embedded file: its path from the site root ("/index.html") and where
// its brotli stream lies in the table's blob.
struct EmbeddedAsset {
    std::string_view key;
    size_t offset;
    size_t compressed_size;
    size_t size;
};

struct AssetTable {
    std::span<EmbeddedAsset const> entries;
    std::span<uint8_t const> blob;
};

// The table generated from the built front end; linked only into the
// application (its definition is generated at build time).
AssetTable embedded_asset_table();

enum class AssetKind {
    Html,
    Script,
    StyleSheet,
    Image,
    Font,
    Data,
    Other,
};

AssetKind asset_kind(std::string_view key);
std::string_view content_type(std::string_view key);

// The key a request path selects: the query and fragment are dropped,
// percent escapes decoded; "" and "/" mean "/index.html"; a missing key is
// tried with ".html" appended, then as a folder holding "index.html", and
// "/index.html" is the last resort. `has` tells whether a key exists.
template<typename Has>
std::string resolve_asset_key(std::string_view request_path, Has const& has);

std::string asset_path_without_query(std::string_view request_path);

// The embedded files, each decompressed once on first use and kept. Safe to
// use from any thread.
class AssetStore {
public:
    explicit AssetStore(AssetTable table);

    bool contains(std::string_view key) const;
    size_t size() const { return m_table.entries.size(); }

    // The decompressed bytes of an exact key.
    Result<std::shared_ptr<std::string const>> get(std::string_view key);

    struct Resolved {
        std::string key;
        std::shared_ptr<std::string const> data;
        std::string_view content_type;
    };
    // Resolves a request path with the fallbacks and decompresses its entry.
    Result<Resolved> serve(std::string_view request_path);

private:
    EmbeddedAsset const* find(std::string_view key) const;

    AssetTable m_table;
    std::map<std::string_view, EmbeddedAsset const*, std::less<>> m_index;
    std::mutex m_mutex;
    std::map<std::string_view, std::shared_ptr<std::string const>, std::less<>> m_decoded;
};

// Decompresses one brotli stream whose decoded size is known.
Result<std::string> brotli_decompress(std::span<uint8_t const> data, size_t expected_size);

template<typename Has>
std::string resolve_asset_key(std::string_view request_path, Has const& has)
{
    std::string path = asset_path_without_query(request_path);
    if (path.empty() || path == "/")
        return "/index.html";
    if (path.front() != '/')
        path.insert(path.begin(), '/');
    if (has(path))
        return path;
    if (has(path + ".html"))
        return path + ".html";
    std::string folder_index = path.back() == '/' ? path + "index.html" : path + "/index.html";
    if (has(folder_index))
        return folder_index;
    return "/index.html";
}

}
