#include <host/FsScope.h>

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

using namespace pavix::host;
namespace fs = std::filesystem;

TEST(FsScope, PatternMatching)
{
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
    };
    for (auto const& c : cases)
        EXPECT_EQ(scope_pattern_matches(c.pattern, c.path), c.matches) << c.pattern << " ~ " << c.path;
}

TEST(FsScope, ResolvesDotDotAndLinksBeforeChecking)
{
    char pattern[] = "/tmp/pavix-scope-XXXXXX";
    fs::path root = fs::canonical(mkdtemp(pattern));
    fs::path home = root / "home";
    fs::path outside = root / "outside";
    fs::create_directories(home / "docs");
    fs::create_directories(outside);
    std::ofstream(home / "docs" / "a.txt") << "a";
    std::ofstream(outside / "secret.txt") << "s";
    fs::create_symlink(outside, home / "link-out");
    fs::create_symlink(outside / "secret.txt", home / "secret-link.txt");
    fs::create_symlink(home / "docs" / "a.txt", home / "inner-link.txt");
    fs::create_symlink(outside / "not-yet.txt", home / "dangling.txt");
    // A home folder reached through a link still scopes its real place.
    fs::create_symlink(home, root / "home-link");

    for (auto const& scope : { FsScope::home_scope(home), FsScope::home_scope(root / "home-link") }) {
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
        auto refused = scope.check((home / ".." / "outside" / "secret.txt").string());
        ASSERT_TRUE(refused.is_error());
        EXPECT_EQ(refused.error().message, FsScope::refusal_text((home / ".." / "outside" / "secret.txt").string()));
        auto allowed = scope.check((home / "inner-link.txt").string());
        ASSERT_TRUE(allowed.has_value());
        EXPECT_EQ(allowed.value(), home / "docs" / "a.txt");
    }

    // No home folder: nothing is in scope.
    EXPECT_TRUE(FsScope::home_scope("").check((home / "docs" / "a.txt").string()).is_error());
    fs::remove_all(root);
}
