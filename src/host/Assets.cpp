/*
 * Finds, decompresses and serves files that are embedded as brotli streams in one block of bytes.
 * serve turns a request path into an existing key, get returns the bytes behind that key, and the
 * file's extension gives the content type. Decompressed files are kept in a map that is read and
 * filled under the store's mutex, while the key index is built in the constructor and not changed
 * afterwards. The store refers to the table's memory without copying it, so that memory must
 * outlive the store.
 */
#include "Assets.h"

#include <brotli/decode.h>

namespace pavix::host {

namespace {

std::string_view extension_of(std::string_view key)
{
    auto slash = key.rfind('/');
    auto dot = key.rfind('.');
    // A dot before the last slash belongs to a folder name: "/dir.v2/file" has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    return key.substr(dot + 1);
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

struct KindEntry {
    std::string_view extension;
    AssetKind kind;
    std::string_view content_type;
};

constexpr KindEntry kinds[] = {
    { "html", AssetKind::Html, "text/html; charset=utf-8" },
    { "htm", AssetKind::Html, "text/html; charset=utf-8" },
    { "js", AssetKind::Script, "text/javascript; charset=utf-8" },
    { "mjs", AssetKind::Script, "text/javascript; charset=utf-8" },
    { "css", AssetKind::StyleSheet, "text/css; charset=utf-8" },
    { "png", AssetKind::Image, "image/png" },
    { "svg", AssetKind::Image, "image/svg+xml" },
    { "ico", AssetKind::Image, "image/x-icon" },
    { "jpg", AssetKind::Image, "image/jpeg" },
    { "jpeg", AssetKind::Image, "image/jpeg" },
    { "gif", AssetKind::Image, "image/gif" },
    { "webp", AssetKind::Image, "image/webp" },
    { "ttf", AssetKind::Font, "font/ttf" },
    { "otf", AssetKind::Font, "font/otf" },
    { "woff", AssetKind::Font, "font/woff" },
    { "woff2", AssetKind::Font, "font/woff2" },
    { "json", AssetKind::Data, "application/json" },
    { "map", AssetKind::Data, "application/json" },
    { "txt", AssetKind::Data, "text/plain; charset=utf-8" },
};

KindEntry const* kind_entry(std::string_view key)
{
    auto extension = extension_of(key);
    for (auto const& entry : kinds) {
        if (extension.size() != entry.extension.size())
            continue;
        bool same = true;
        // Setting bit 0x20 lowers ASCII letters, so "TTF" matches "ttf", and leaves digits as they
        // are, as in "woff2". The extensions in the table must therefore be lower case.
        for (size_t i = 0; i < extension.size() && same; ++i)
            same = (extension[i] | 0x20) == entry.extension[i];
        if (same)
            return &entry;
    }
    return nullptr;
}

}

AssetKind asset_kind(std::string_view key)
{
    auto const* entry = kind_entry(key);
    return entry ? entry->kind : AssetKind::Other;
}

std::string_view content_type(std::string_view key)
{
    auto const* entry = kind_entry(key);
    return entry ? entry->content_type : "application/octet-stream";
}

std::string asset_path_without_query(std::string_view request_path)
{
    // The cut comes before the escapes are decoded, so an escaped question mark (%3F) stays part
    // of the path.
    auto end = request_path.find_first_of("?#");
    if (end != std::string_view::npos)
        request_path = request_path.substr(0, end);
    std::string path;
    path.reserve(request_path.size());
    for (size_t i = 0; i < request_path.size(); ++i) {
        // Both digits must lie inside the text. "%20" gives 2 * 16 + 0 = 32, a space; an
        // incomplete or malformed escape such as "%zz" is copied as it stands.
        if (request_path[i] == '%' && i + 2 < request_path.size()) {
            int high = hex_value(request_path[i + 1]);
            int low = hex_value(request_path[i + 2]);
            if (high >= 0 && low >= 0) {
                path.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        path.push_back(request_path[i]);
    }
    return path;
}

Result<std::string> brotli_decompress(std::span<uint8_t const> data, size_t expected_size)
{
    std::string out(expected_size, '\0');
    size_t decoded_size = expected_size;
    // decoded_size goes in as the room available and comes out as the bytes written. A stream that
    // needs more room fails by its status, a shorter one by the size comparison.
    auto status = BrotliDecoderDecompress(data.size(), data.data(), &decoded_size, reinterpret_cast<uint8_t*>(out.data()));
    if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != expected_size)
        return Error { "embedded asset is corrupt" };
    return out;
}

AssetStore::AssetStore(AssetTable table)
    : m_table(table)
{
    for (auto const& entry : m_table.entries)
        m_index.emplace(entry.key, &entry);
}

EmbeddedAsset const* AssetStore::find(std::string_view key) const
{
    auto it = m_index.find(key);
    return it == m_index.end() ? nullptr : it->second;
}

bool AssetStore::contains(std::string_view key) const
{
    return find(key) != nullptr;
}

Result<std::shared_ptr<std::string const>> AssetStore::get(std::string_view key)
{
    auto const* entry = find(key);
    if (!entry)
        return Error { "no embedded asset " + std::string(key) };
    // Held through the decompression, so two threads asking for the same file cannot both decode
    // it. Requests for other files wait meanwhile.
    std::lock_guard lock(m_mutex);
    if (auto it = m_decoded.find(entry->key); it != m_decoded.end())
        return it->second;
    // Tested before subspan, which does not report a range beyond its span but has undefined
    // behaviour.
    if (entry->offset + entry->compressed_size > m_table.blob.size())
        return Error { "embedded asset is corrupt" };
    auto bytes = brotli_decompress(m_table.blob.subspan(entry->offset, entry->compressed_size), entry->size);
    if (bytes.is_error())
        return bytes.release_error();
    auto shared = std::make_shared<std::string const>(bytes.release_value());
    // Stored under the table's own key, because the caller's view may not live as long as the map.
    // Failures are not stored, so a later call tries again.
    m_decoded.emplace(entry->key, shared);
    return shared;
}

Result<AssetStore::Resolved> AssetStore::serve(std::string_view request_path)
{
    // The last resort "/index.html" is returned without a check that it exists, so get can still
    // fail.
    auto key = resolve_asset_key(request_path, [this](std::string const& candidate) { return contains(candidate); });
    auto data = get(key);
    if (data.is_error())
        return data.release_error();
    // The type follows the resolved key, not the request: "/docs" served from "/docs/index.html"
    // is HTML. It is taken before the key is moved away.
    auto type = content_type(key);
    return Resolved { std::move(key), data.release_value(), type };
}

}
