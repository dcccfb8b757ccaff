// Pure logic of the files subsystem: Unicode helpers, path texts, the name
// score, the hit order and the bounded hit collections.
#include "PathText.h"
#include "SaveDialog.h"
#include "SearchRanking.h"
#include "Unicode.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace pavix::files;

// Lowering works on whole texts, since the form of a sigma depends on its neighbours. The byte
// length may change both ways: "İ" goes from two bytes to three, KELVIN SIGN from three to one.
// Offsets into the lowered text therefore do not fit the original.
TEST(Unicode, LowerCaseIsFullUnicode)
{
    struct Case {
        char const* text;
        char const* lowered;
    } const cases[] = {
        { "ReadMe.MD", "readme.md" },
        { "ÉCOLE", "école" },
        // Final sigma at the end of a word, medial sigma inside.
        { "ΟΔΟΣ", "οδος" },
        { "ΣΟΦΙΑ ΟΔΟΣ txt", "σοφια οδος txt" },
        // A full stop is case-ignorable, so the sigma before ".txt" is medial.
        { "ΟΔΟΣ.txt", "οδοσ.txt" },
        // Mappings that grow the text.
        { "İ", "i\xCC\x87" },
        // Mappings that shrink it: KELVIN SIGN to k.
        { "\xE2\x84\xAA", "k" },
        { "ÅNGSTRÖM", "ångström" },
        { "", "" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(lower_case(c.text), c.lowered) << c.text;
}

TEST(Unicode, WhiteSpaceByProperty)
{
    // Only the ends are trimmed: the two spaces inside the name stay, while the ideographic,
    // no-break, paragraph separator and next-line characters around it go.
    EXPECT_EQ(trim_white_space("\t\u3000\u00A0 name with  space \u2029\u0085"), "name with  space");
    // The first space goes, then the zero-width space stops the trimming, so the space behind it
    // is kept.
    EXPECT_EQ(trim_white_space(" \u200B x"), "\u200B x");  // zero-width space is not White_Space
    EXPECT_EQ(trim_white_space(" \t "), "");
    // Unlike trimming, this takes white space out of the middle too.
    EXPECT_EQ(remove_white_space("a b\tc\u3000d\u202Fe"), "abcde");
    EXPECT_EQ(remove_white_space("\u1680\u205F"), "");
}

// Valid text must come back from utf8_lossy unchanged, and a broken part becomes U+FFFD, the bytes
// EF BF BD. How many depends on where the sequence breaks: after ED only 80 to 9F may follow, so
// ED A0 80 fails at its first byte and gives three marks, while E2 82 is a good beginning cut
// short and gives one.
TEST(Unicode, Utf8Validity)
{
    struct Case {
        // A std::string rather than a C string, so that the case with a zero byte keeps its full
        // three bytes.
        std::string bytes;
        bool valid;
        std::string lossy;
    } const cases[] = {
        { "plain", true, "plain" },
        { "caf\xC3\xA9", true, "caf\xC3\xA9" },
        { std::string("a\0b", 3), true, std::string("a\0b", 3) },
        { "caf\xE9", false, "caf\xEF\xBF\xBD" },
        // Overlong form, surrogate, beyond U+10FFFF.
        { "\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD" },
        { "\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" },
        { "\xF4\x90\x80\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" },
        // A truncated sequence is one maximal subpart.
        { "x\xE2\x82", false, "x\xEF\xBF\xBD" },
        { "\xF0\x9F\x98\x80 long ascii tail after it", true, "\xF0\x9F\x98\x80 long ascii tail after it" },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
        EXPECT_EQ(utf8_lossy(c.bytes), c.lossy) << c.bytes;
    }
}

TEST(PathText, JoinParentAndName)
{
    EXPECT_EQ(path_join("/a/b", "c.txt"), "/a/b/c.txt");
    EXPECT_EQ(path_join("/a/b/", "c.txt"), "/a/b/c.txt");
    EXPECT_EQ(path_join("/a", "sub/c.txt"), "/a/sub/c.txt");
    // Joining is purely textual: ".." is kept, not resolved.
    EXPECT_EQ(path_join("/a", "../c.txt"), "/a/../c.txt");
    // An absolute second part replaces the first one altogether.
    EXPECT_EQ(path_join("/a", "/elsewhere/c.txt"), "/elsewhere/c.txt");
    // follow_last_links needs this for a link named without a folder: its parent is the empty
    // text, and the result must stay relative rather than begin with a slash.
    EXPECT_EQ(path_join("", "c.txt"), "c.txt");

    // An empty parent and no parent are different answers: "doc.md" has the empty text, "/" has
    // none. Slashes and "." at the end are passed over, so "/home/u/./" is "u" in "/home", but a
    // leading "." stays as the parent. A path ending in ".." has a parent and no name.
    struct Case {
        char const* path;
        std::optional<std::string> parent;
        std::optional<std::string> name;
    } const cases[] = {
        { "/home/u/doc.md", "/home/u", "doc.md" },
        { "/home/u/folder/", "/home/u", "folder" },
        { "/home//u///doc.md", "/home//u", "doc.md" },
        { "/home/u/./", "/home", "u" },
        { "doc.md", "", "doc.md" },
        { "./doc.md", ".", "doc.md" },
        { "/doc.md", "/", "doc.md" },
        { "/", std::nullopt, std::nullopt },
        { "", std::nullopt, std::nullopt },
        { "/a/..", "/a", std::nullopt },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(path_parent(c.path), c.parent) << c.path;
        EXPECT_EQ(path_file_name(c.path), c.name) << c.path;
    }
}

TEST(SaveDialogSpec, ProposedNameAndFolder)
{
    // The default path is split into its last name and the folder before it, even with a slash at
    // the end. A bare name has an empty parent, which must come out as no folder rather than an
    // empty one.
    struct Case {
        char const* default_path;
        std::optional<std::string> name;
        std::optional<std::string> folder;
    } const cases[] = {
        { "/home/u/notes/todo.md", "todo.md", "/home/u/notes" },
        { "untitled.txt", "untitled.txt", std::nullopt },
        { "", std::nullopt, std::nullopt },
        { "/", std::nullopt, std::nullopt },
        { "/home/u/notes/", "notes", "/home/u" },
    };
    for (auto const& c : cases) {
        auto spec = save_dialog_spec("detached-2", c.default_path);
        EXPECT_EQ(spec.proposed_name, c.name) << c.default_path;
        EXPECT_EQ(spec.folder, c.folder) << c.default_path;
        EXPECT_EQ(spec.window_label, "detached-2");
        // ASSERT stops the test here, because the next lines index the first filter.
        ASSERT_EQ(spec.filters.size(), 1u);
        EXPECT_EQ(spec.filters[0].name, "Text");
        EXPECT_EQ(spec.filters[0].extensions, (std::vector<std::string> { "txt", "md", "log" }));
        EXPECT_FALSE(spec.title.has_value());
    }
}

// The expected numbers add up as follows. A matched character gives 10, with 30 more at the start
// of the name, 22 more after a separator or 18 more right after the previous match. Gaps between
// matches and half the name's length, rounded down, are taken off, and the result never drops
// below 0. For "main.rs" and "mrs": 40 for m, 32 for r less a gap of 4, 28 for s, less 3, is 93.
// The first possible match counts, not the best: in "my_notes.txt" the t of "notes" is used.
TEST(NameScore, Cases)
{
    std::string hundred_a(100, 'a');
    struct Case {
        std::string name;
        std::string query;
        std::optional<int64_t> score;
    } const cases[] = {
        { "main.rs", "mrs", 93 },
        { "ab", "ab", 67 },
        { "x", "x", 40 },
        { "my_notes.txt", "nt", 35 },
        { hundred_a, "a", 0 },
        { "ba", "ab", std::nullopt },
        { "a_b_ab", "ab", 68 },
        { "readme.md", "readme", 40 + 5 * (10 + 18) - 4 },
        // Separators: space, hyphen, full stop, slash, backslash, underscore.
        { "x y", "y", 32 - 1 },
        { "x-y", "y", 32 - 1 },
        { "x\\y", "y", 32 - 1 },
        { "x+y", "y", 10 - 1 },
        // A gap costs its bytes, at most 12.
        { "a" + std::string(30, 'z') + "b", "ab", 40 + 10 - 12 - 16 },
        // Offsets are bytes: é is two bytes wide, a character of its own.
        { "éa", "a", 10 - 1 },
        { "aéb", "ab", 40 + 10 - 2 - 1 },
        { "aé", "é", 10 - 1 },
        { "", "a", std::nullopt },
    };
    for (auto const& c : cases)
        EXPECT_EQ(name_match_score(c.name, c.query), c.score) << c.name << " / " << c.query;
    // Case does not matter once both are lower-cased.
    EXPECT_EQ(name_match_score(lower_case("ReadMe.md"), lower_case("README")), name_match_score("readme.md", "readme"));
}

namespace {

// Builds a hit whose relative path is its name unless one is given. The name is stored as the
// lower-case key unchanged, so callers pass lower-case text. It is moved only after the keys have
// been copied from it.
DirectorySearchHit hit(int64_t score, std::string name, std::string relative = {})
{
    DirectorySearchHit out;
    out.score = score;
    out.lower_name = name;
    out.lower_relative_path = relative.empty() ? name : relative;
    out.entry.name = std::move(name);
    out.entry.path = "/root/" + out.lower_relative_path;
    return out;
}

// Paths tell apart hits that share a name, such as the two called "a.txt".
std::vector<std::string> paths_of(std::vector<DirectorySearchHit> const& hits)
{
    std::vector<std::string> out;
    for (auto const& h : hits)
        out.push_back(h.entry.path);
    return out;
}

}

// Higher scores come first, then names in byte order: full stop sorts before underscore and
// underscore before letters, which puts "a.txt" before "a_b.txt" and that before "ab". The two
// "a.txt" hits are offered in the wrong order, so only the relative path can put them right.
TEST(HitOrder, ScoreThenNameThenRelativePath)
{
    std::vector<DirectorySearchHit> hits {
        hit(10, "abc"),
        hit(10, "a_b.txt"),
        hit(10, "ab"),
        hit(12, "zzz"),
        hit(10, "a.txt", "sub/a.txt"),
        hit(10, "a.txt", "a.txt"),
    };
    sort_search_hits(hits);
    EXPECT_EQ(paths_of(hits),
        (std::vector<std::string> { "/root/zzz", "/root/a.txt", "/root/sub/a.txt", "/root/a_b.txt", "/root/ab", "/root/abc" }));
}

TEST(HitCollection, KeepsTheBestAndTheFirstOfEquals)
{
    // 301 distinct scores offered from worst to best and back: the 300 best stay.
    for (bool ascending : { true, false }) {
        SearchHitCollection collection;
        for (int i = 0; i <= 300; ++i) {
            // Going up, the last hit, 300, must push out 0 from a full collection; going down, the
            // last hit is 0 and must be turned away.
            int score = ascending ? i : 300 - i;
            collection.offer(hit(score, "n" + std::to_string(score)));
        }
        auto kept = collection.take_sorted();
        // Stops before front and back, which must not be called on an empty vector.
        ASSERT_EQ(kept.size(), 300u);
        EXPECT_EQ(kept.front().score, 300);
        EXPECT_EQ(kept.back().score, 1);
        for (size_t i = 1; i < kept.size(); ++i)
            EXPECT_GT(kept[i - 1].score, kept[i].score);
    }

    // A hit equal to the worst one held in all three keys is dropped.
    SearchHitCollection small(2);
    small.offer(hit(5, "b"));
    auto first_worst = hit(1, "w");
    // The path is not a sort key, so it can mark which of two otherwise equal hits was kept.
    first_worst.entry.path = "/first";
    small.offer(first_worst);
    // The collection is full with 5 "b" and 1 "w". At score 1, "x" sorts after "w" and cannot get
    // in. "w" itself ties on both keys given here, so the relative path could still decide and the
    // answer must be yes. A score of 2 wins whatever the name.
    EXPECT_FALSE(small.would_keep(1, "x"));
    EXPECT_TRUE(small.would_keep(1, "w"));
    EXPECT_TRUE(small.would_keep(2, "zzz"));
    auto equal = hit(1, "w");
    equal.entry.path = "/second";
    small.offer(equal);
    auto kept = small.take_sorted();
    ASSERT_EQ(kept.size(), 2u);
    // The worst hit held comes last, and it is still the one offered first.
    EXPECT_EQ(kept[1].entry.path, "/first");
}
