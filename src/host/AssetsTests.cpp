/*
 * Checks path resolution, content types and the asset store against small tables compressed on the
 * spot. FixtureTable owns the keys, entries and bytes that an AssetStore merely refers to, so each
 * fixture is declared before its store and outlives it. The resolver is tested apart from the
 * store with a plain set of keys, and the damage tests alter a finished fixture to see errors come
 * back as results.
 */
#include <host/Assets.h>

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace pavix::host;

namespace {

// A small table built the way the build step builds the real one.
struct FixtureTable {
    std::vector<std::string> keys;
    std::vector<EmbeddedAsset> entries;
    std::vector<uint8_t> blob;

    using Files = std::vector<std::pair<std::string, std::string>>;
    explicit FixtureTable(Files files)
    {
        keys.reserve(files.size());
        for (auto& [key, content] : files) {
            // Sized for the encoder's upper bound plus some spare room. The variable size enters
            // the call as the capacity and returns as the length used.
            std::vector<uint8_t> out(BrotliEncoderMaxCompressedSize(content.size()) + 16);
            size_t size = out.size();
            EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, content.size(),
                reinterpret_cast<uint8_t const*>(content.data()), &size, out.data()));
            keys.push_back(key);
            // The blob's present size is this stream's offset, so the entry must be added before
            // the bytes are. Its key is filled in below.
            entries.push_back({ {}, blob.size(), size, content.size() });
            blob.insert(blob.end(), out.begin(), out.begin() + static_cast<long>(size));
        }
        // The views are set once all keys are in place, since a vector that moves its strings
        // would leave earlier views dangling.
        for (size_t i = 0; i < keys.size(); ++i)
            entries[i].key = keys[i];
    }
    // Returns spans into this fixture; later changes to the size of its vectors could invalidate
    // them.
    AssetTable table() const { return { entries, blob }; }
};

}

TEST(Assets, ResolverFallbacks)
{
    std::set<std::string> keys { "/index.html", "/tab-preview.html", "/docs/index.html", "/assets/main-x.js", "/a b.css" };
    auto has = [&](std::string const& key) { return keys.count(key) > 0; };
    // "/docs" misses as it stands and as "/docs.html", then matches "/docs/index.html". "/%zz"
    // keeps its malformed escape, matches nothing and ends at "/index.html".
    struct Case {
        char const* request;
        char const* key;
    } cases[] = {
        { "", "/index.html" },
        { "/", "/index.html" },
        { "/?detachedTab=tab-7", "/index.html" },
        { "/index.html?x=1#top", "/index.html" },
        { "/tab-preview.html?label=a&x=2", "/tab-preview.html" },
        { "/tab-preview", "/tab-preview.html" },
        { "/docs", "/docs/index.html" },
        { "/docs/", "/docs/index.html" },
        { "/assets/main-x.js", "/assets/main-x.js" },
        { "/assets/main-missing.js", "/index.html" },
        { "/a%20b.css", "/a b.css" },
        { "/%zz", "/index.html" },
        { "tab-preview.html", "/tab-preview.html" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(resolve_asset_key(c.request, has), c.key) << c.request;
}

TEST(Assets, ContentTypesByKind)
{
    struct Case {
        char const* key;
        AssetKind kind;
        char const* type;
    } cases[] = {
        { "/index.html", AssetKind::Html, "text/html; charset=utf-8" },
        { "/assets/main-C9bnGwNx.js", AssetKind::Script, "text/javascript; charset=utf-8" },
        { "/assets/main-SPt68uAQ.css", AssetKind::StyleSheet, "text/css; charset=utf-8" },
        { "/favicon.png", AssetKind::Image, "image/png" },
        { "/icons.svg", AssetKind::Image, "image/svg+xml" },
        { "/assets/KaTeX_Main-Regular.woff2", AssetKind::Font, "font/woff2" },
        { "/assets/KaTeX_Main-Regular.woff", AssetKind::Font, "font/woff" },
        { "/assets/KaTeX_Main-Regular.TTF", AssetKind::Font, "font/ttf" },
        { "/LICENSE", AssetKind::Other, "application/octet-stream" },
        { "/dir.v2/file", AssetKind::Other, "application/octet-stream" },
    };
    // Covers an upper-case extension, a name without a dot and a dot that sits in a folder name;
    // the last two must fall back to the generic type.
    for (auto const& c : cases) {
        EXPECT_EQ(asset_kind(c.key), c.kind) << c.key;
        EXPECT_EQ(content_type(c.key), c.type) << c.key;
    }
}

TEST(Assets, StoreDecodesOnceAndServesWithFallbacks)
{
    std::string big(300000, 'x');
    // Every seventh character is replaced by a letter that depends on its position, so misplaced
    // content would not compare equal as it could in a uniform string.
    for (size_t i = 0; i < big.size(); i += 7)
        big[i] = static_cast<char>('a' + i % 26);
    FixtureTable fixture(FixtureTable::Files { { "/index.html", "<!doctype html><p>editor</p>" }, { "/assets/big.js", big }, { "/empty.txt", "" } });
    AssetStore store(fixture.table());

    auto first = store.get("/assets/big.js");
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first.value(), big);
    auto second = store.get("/assets/big.js");
    ASSERT_TRUE(second.has_value());
    // The pointers are compared, not the text: a second decompression would give equal bytes at
    // another address.
    EXPECT_EQ(first.value().get(), second.value().get()) << "decoded once and kept";

    // An empty file still has a stream of its own, and an expected size of 0 must count as
    // success.
    auto empty = store.get("/empty.txt");
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(*empty.value(), "");

    auto page = store.serve("/?detachedTab=1");
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page.value().key, "/index.html");
    EXPECT_EQ(page.value().content_type, "text/html; charset=utf-8");
    EXPECT_EQ(*page.value().data, "<!doctype html><p>editor</p>");

    // get takes exact keys, so an unknown one is an error; serve would have fallen back to the
    // index page.
    EXPECT_TRUE(store.get("/nope").is_error());
}

TEST(Assets, CorruptStreamIsAnErrorNotACrash)
{
    FixtureTable fixture(FixtureTable::Files { { "/index.html", "<!doctype html><p>editor</p>" } });
    // Two faults together: should the altered stream still decode to its 28 bytes, the expected
    // size of 29 would refuse it.
    fixture.blob[fixture.blob.size() / 2] ^= 0x5A;
    fixture.entries[0].size += 1;
    AssetStore store(fixture.table());
    EXPECT_TRUE(store.get("/index.html").is_error());

    FixtureTable truncated(FixtureTable::Files { { "/index.html", "<p>x</p>" } });
    // The single stream fills the blob, so the entry now ends 100 bytes beyond it and is refused
    // before decompression starts.
    truncated.entries[0].compressed_size += 100;
    AssetStore short_store(truncated.table());
    EXPECT_TRUE(short_store.get("/index.html").is_error());
}
