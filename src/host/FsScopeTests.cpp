/*
 * Tests the scope from pure pattern matching up to opening folders on a real disk. Temporary trees
 * put a home folder beside an outside one and connect them with links. Tables pair each path with
 * the expected answer, and the opening tests run once with openat2 allowed and once with the
 * component walk forced, so both have to agree. Tests that change the tree restore it before the
 * next round.
 */
#include <host/FsScope.h>
#include <host/HostTestSupport.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <unistd.h>

using namespace pavix::host;
using pavix::host::testing::TempFolder;
namespace fs = std::filesystem;

TEST(FsScope, PatternMatching)
{
    // The rows cover the edges of each wildcard: "**" at the end needs at least one component
    // while "**" in the middle may match none, "*" and "?" stay within one component, and
    // "/home/user" is not inside "/home/u".
    struct Case {
        char const* pattern;
        char const* path;
        bool matches;
    } cases[] = {
        { "/home/u/**", "/home/u/a", true },
        { "/home/u/**", "/home/u/a/b/c.txt", true },
        { "/home/u/**", "/home/u", false },
        { "/home/u/**", "/home/user/a", false },
        { "/home/u/**", "/home/a", false },
        { "/home/u/**", "relative/a", false },
        { "/home/u/*.txt", "/home/u/a.txt", true },
        { "/home/u/*.txt", "/home/u/d/a.txt", false },
        { "/home/u/**/x", "/home/u/x", true },
        { "/home/u/**/x", "/home/u/a/b/x", true },
        { "/home/u/**/x", "/home/u/a/b/y", false },
        { "/home/u/a.txt", "/home/u/a.txt", true },
        { "/home/u/a.txt", "/home/u/a.txt/b", false },
        { "/home/u/a.txt", "/home/u", false },
        { "/home/u/?.txt", "/home/u/a.txt", true },
        { "/home/u/?.txt", "/home/u/ab.txt", false },
    };
    // Pattern and path are printed on failure, since the line number is the same for every row.
    for (auto const& c : cases)
        EXPECT_EQ(scope_pattern_matches(c.pattern, c.path), c.matches) << c.pattern << " ~ " << c.path;
}

TEST(FsScope, ResolvesDotDotAndLinksBeforeChecking)
{
    TempFolder temp;
    fs::path const& root = temp.path;
    fs::path home = root / "home";
    fs::path outside = root / "outside";
    fs::create_directories(home / "docs");
    fs::create_directories(outside);
    std::ofstream(home / "docs" / "a.txt") << "a";
    std::ofstream(outside / "secret.txt") << "s";
    fs::create_symlink(outside, home / "link-out");
    fs::create_symlink(outside / "secret.txt", home / "secret-link.txt");
    fs::create_symlink(home / "docs" / "a.txt", home / "inner-link.txt");
    // The target does not exist, so realpath reports a missing file just as for a new one; only
    // the look at the link itself tells them apart.
    fs::create_symlink(outside / "not-yet.txt", home / "dangling.txt");
    // A home folder reached through a link still scopes its real place.
    fs::create_symlink(home, root / "home-link");

    // Both scopes resolve to the same folder, so one table holds for both.
    for (auto const& scope : { FsScope::home_scope(home), FsScope::home_scope(root / "home-link") }) {
        // The "new.txt" rows name files that do not exist: their folder decides, "docs" being
        // inside and "link-out" resolving to the outside. The home folder itself is refused
        // because "**" at the end asks for something below it.
        struct Case {
            fs::path path;
            bool allowed;
        } cases[] = {
            { home / "docs" / "a.txt", true },
            { home / "docs" / "new.txt", true },
            { home / "docs" / ".." / "docs" / "a.txt", true },
            { home / "inner-link.txt", true },
            { home / ".." / "outside" / "secret.txt", false },
            { home / "docs" / ".." / ".." / "outside" / "new.txt", false },
            { home / "link-out" / "secret.txt", false },
            { home / "link-out" / "new.txt", false },
            { home / "secret-link.txt", false },
            { home / "dangling.txt", false },
            { home, false },
            { home / "missing-folder" / "x.txt", false },
            { outside / "secret.txt", false },
            { "docs/a.txt", false },
        };
        for (auto const& c : cases) {
            auto checked = scope.check(c.path.string());
            EXPECT_EQ(checked.has_value(), c.allowed) << c.path;
        }
        // The text must quote the path with its "..", not the resolved one.
        auto refused = scope.check((home / ".." / "outside" / "secret.txt").string());
        ASSERT_TRUE(refused.is_error());
        EXPECT_EQ(refused.error().message, FsScope::refusal_text((home / ".." / "outside" / "secret.txt").string()));
        auto allowed = scope.check((home / "inner-link.txt").string());
        ASSERT_TRUE(allowed.has_value());
        // The answer is the link's target. It can be compared directly because the temporary
        // folder's own path is already free of links.
        EXPECT_EQ(allowed.value(), home / "docs" / "a.txt");
    }

    // No home folder: nothing is in scope.
    EXPECT_TRUE(FsScope::home_scope("").check((home / "docs" / "a.txt").string()).is_error());
}

TEST(FsScope, HomeFolderNameIsTakenLiterally)
{
    TempFolder temp;
    fs::path const& root = temp.path;
    // Each sibling's name would match the home folder's name if that were read as a pattern: "?"
    // could stand for "X", "*" for "XY" and "**" for anything.
    struct Case {
        char const* home;
        char const* sibling;
    } cases[] = {
        { "h?me", "hXme" },
        { "h*me", "hXYme" },
        { "**", "a" },
    };
    for (auto const& c : cases) {
        fs::create_directories(root / c.home);
        fs::create_directories(root / c.sibling);
        std::ofstream(root / c.home / "a.txt") << "in";
        std::ofstream(root / c.sibling / "a.txt") << "out";
        // One scope has "**" below the home folder and the other "*.txt", so the literal home name
        // is tried in front of both kinds of wildcard.
        for (auto const& scope : { FsScope::home_scope(root / c.home), FsScope({ "$HOME/*.txt" }, root / c.home) }) {
            EXPECT_TRUE(scope.check((root / c.home / "a.txt").string()).has_value()) << c.home;
            // Opening builds the folder's path from the stored components, so this also shows that
            // a name such as "h?me" reaches the disk unchanged.
            EXPECT_TRUE(scope.open_folder_of((root / c.home / "a.txt").string()).has_value()) << c.home;
            EXPECT_TRUE(scope.check((root / c.sibling / "a.txt").string()).is_error()) << c.home << " admits " << c.sibling;
            // This file does not exist, so the request goes through the resolving of the parent
            // folder instead of the whole path.
            EXPECT_TRUE(scope.check((root / c.sibling / "new.txt").string()).is_error()) << c.home << " admits " << c.sibling;
        }
        // A pattern of the home folder alone names that folder, not its siblings.
        FsScope home_only({ "$HOME" }, root / c.home);
        // Nothing is matched below the folder here, so only the exact path fits.
        EXPECT_TRUE(home_only.allows_resolved(root / c.home)) << c.home;
        EXPECT_FALSE(home_only.allows_resolved(root / c.sibling)) << c.home << " admits " << c.sibling;
    }
    // A pattern that names one file opens it from its folder.
    FsScope one_file({ (root / "hXme" / "a.txt").string() }, "");
    // All components of this pattern are literal, the file name included, so the descent has to
    // begin at the file's parent. The folder and file were made by the first case of the loop
    // above.
    auto entry = one_file.open_folder_of((root / "hXme" / "a.txt").string());
    ASSERT_TRUE(entry.has_value()) << entry.error().message;
    EXPECT_EQ(entry.value().name, "a.txt");
    // The folder exists, so resolving succeeds and it is the pattern that refuses the name.
    EXPECT_TRUE(one_file.check((root / "hXme" / "b.txt").string()).is_error());
}

// Between the check and the open a folder on the way is swapped for a link
// to the outside: the open goes beneath the home folder without following
// links, so it is refused, whether by openat2 or by the walk.
TEST(FsScope, FolderSwappedForALinkAfterTheCheckIsRefused)
{
    TempFolder temp;
    fs::path const& root = temp.path;
    fs::path home = root / "home";
    fs::create_directories(home / "docs" / "inner");
    fs::create_directories(root / "outside" / "inner");
    std::ofstream(home / "docs" / "inner" / "a.txt") << "mine";
    std::ofstream(root / "outside" / "inner" / "a.txt") << "secret";

    // Each round starts from the same tree; the end of the loop puts "docs" back.
    for (bool walk_only : { false, true }) {
        auto scope = FsScope::home_scope(home);
        scope.set_walk_only(walk_only);
        auto requested = (home / "docs" / "inner" / "a.txt").string();
        auto checked = scope.check(requested);
        ASSERT_TRUE(checked.has_value());
        // Opening before the swap must succeed, or the later refusal would prove nothing.
        auto entry = scope.open_resolved(checked.value(), requested);
        ASSERT_TRUE(entry.has_value()) << entry.error().message;
        EXPECT_EQ(entry.value().name, "a.txt");

        // The real folder moves aside first, which frees its name for the link.
        fs::rename(home / "docs", home / "docs-moved");
        fs::create_directory_symlink(root / "outside", home / "docs");
        // Opened by its checked path, the file now is the one outside.
        std::ifstream through_link(checked.value());
        std::string seen;
        through_link >> seen;
        // This confirms that the swap took effect: an ordinary open of the checked path now ends
        // outside.
        EXPECT_EQ(seen, "secret");
        auto swapped = scope.open_resolved(checked.value(), requested);
        ASSERT_TRUE(swapped.is_error()) << "walk only: " << walk_only;
        // The link is reported as ELOOP inside and must come out as the scope's refusal, not as a
        // system error text.
        EXPECT_EQ(swapped.error().message, FsScope::refusal_text(requested));

        // Removing a link leaves its target alone, so the outside folder is still there for the
        // second round.
        fs::remove(home / "docs");
        fs::rename(home / "docs-moved", home / "docs");
    }
}

TEST(FsScope, OpensFoldersBeneathWithoutLinks)
{
    TempFolder temp;
    fs::path const& root = temp.path;
    fs::create_directories(root / "a" / "b");
    fs::create_directory_symlink(root / "a", root / "link");
    std::ofstream(root / "a" / "file") << "x";
    // One descriptor serves every case, which works only because the function neither closes nor
    // takes over its base.
    int base = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(base, 0);
    for (bool walk_only : { false, true }) {
        // An error of 0 stands for success. The empty list opens the base itself, "a/b" as a
        // single name is refused before any lookup, and a link must give ELOOP where a plain file
        // gives ENOTDIR.
        struct Case {
            std::vector<std::string> relative;
            int error;
        } cases[] = {
            { {}, 0 },
            { { "a", "b" }, 0 },
            { { "link", "b" }, ELOOP },
            { { "a", "..", "a" }, EINVAL },
            { { "a/b" }, EINVAL },
            { { "a", "file" }, ENOTDIR },
            { { "a", "missing" }, ENOENT },
        };
        for (auto const& c : cases) {
            auto opened = open_folder_beneath(base, c.relative, walk_only);
            EXPECT_EQ(opened.is_error() ? opened.error() : 0, c.error) << "walk only " << walk_only << ", " << c.relative.size() << " parts";
        }
    }
    ::close(base);
}
