/*
 * Runs the launch-argument filter on real files, since it asks the file system what exists and
 * where links lead. Tests that need files build their own TempTree, and whole result lists are
 * compared, so order and repeats count too. The display-path test works on strings alone.
 */
#include <shell/LaunchPaths.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace pavix;
namespace fs = std::filesystem;

namespace {

// Holds two files, a folder and a link, and removes them when the test ends, also after a failed
// ASSERT. The root is made canonical because the filter returns canonical paths; if /tmp were a
// link, the expected texts would otherwise differ.
struct TempTree {
    fs::path root;
    TempTree()
    {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array.
        char pattern[] = "/tmp/pavix-launch-XXXXXX";
        root = fs::canonical(mkdtemp(pattern));
        fs::create_directory(root / "folder");
        std::ofstream(root / "a.txt") << "a";
        std::ofstream(root / "folder" / "b.txt") << "b";
        fs::create_symlink(root / "a.txt", root / "link.txt");
    }
    ~TempTree() { fs::remove_all(root); }
};

}

TEST(LaunchPaths, OnlyExistingFilesReachThePageInCanonicalForm)
{
    TempTree tree;
    auto exe = current_executable_path();
    ASSERT_TRUE(exe.has_value());
    // The first entry is skipped as the program path. The relative name, the link and the path
    // through ".." lead to the same file, which is listed three times because repeats are kept.
    std::vector<std::string> args {
        "pavix",
        (tree.root / "folder").string(),
        (tree.root / "missing.txt").string(),
        "a.txt",
        (tree.root / "link.txt").string(),
        (tree.root / "folder" / ".." / "a.txt").string(),
        "folder/b.txt",
        exe->string(),
        "",
    };
    auto paths = initial_file_paths(args, tree.root);
    std::string a = (tree.root / "a.txt").string();
    std::vector<std::string> expected { a, a, a, (tree.root / "folder" / "b.txt").string() };
    EXPECT_EQ(paths, expected);
}

TEST(LaunchPaths, SecondLaunchFiltersItsProgramPathAndUsesItsOwnFolder)
{
    TempTree tree;
    auto exe = current_executable_path();
    std::vector<std::string> args { exe->string(), "folder/b.txt", "folder" };
    EXPECT_EQ(second_instance_file_paths(args, tree.root), std::vector<std::string> { (tree.root / "folder" / "b.txt").string() });
    // A name that is not UTF-8 is left out, not turned into one that may
    // name another file.
    std::ofstream(tree.root / "b\xFF.txt") << "b";
    // This is the name the previous file would get with its bad byte replaced; it exists so that a
    // mix-up would show as a second result.
    std::ofstream(tree.root / "b\xEF\xBF\xBD.txt") << "b";
    EXPECT_EQ(second_instance_file_paths({ "b\xFF.txt", "b\xEF\xBF\xBD.txt" }, tree.root),
        std::vector<std::string> { (tree.root / "b\xEF\xBF\xBD.txt").string() });
    // A name holding a NUL character names no file, not the one before it.
    EXPECT_TRUE(second_instance_file_paths({ (tree.root / "a.txt").string() + std::string("\0.bak", 5) }, tree.root).empty());
    // A copy of the program elsewhere is just a file.
    fs::copy_file(*exe, tree.root / "copy");
    EXPECT_EQ(second_instance_file_paths({ (tree.root / "copy").string() }, tree.root).size(), 1u);
}

TEST(LaunchPaths, DisplayPathDropsExtendedPrefixesAndRepairsText)
{
    EXPECT_EQ(display_path("\\\\?\\C:\\a.txt"), "C:\\a.txt");
    EXPECT_EQ(display_path("\\\\?\\UNC\\server\\share\\a.txt"), "\\\\server\\share\\a.txt");
    EXPECT_EQ(display_path("/home/u/a.txt"), "/home/u/a.txt");
    EXPECT_EQ(display_path("/tmp/\xff.txt"), "/tmp/\xEF\xBF\xBD.txt");
}

TEST(LaunchPaths, RelativeArgumentsNeedAnAbsoluteFolder)
{
    TempTree tree;
    std::string a = (tree.root / "a.txt").string();
    // Even where a relative name would find a file from this folder.
    auto previous = fs::current_path();
    fs::current_path(tree.root);
    fs::create_directory("relative");
    std::ofstream("relative/a.txt") << "r";
    for (fs::path base : { fs::path(), fs::path("relative") }) {
        SCOPED_TRACE(base.string());
        EXPECT_EQ(second_instance_file_paths({ "a.txt", a }, base), std::vector<std::string> { a });
        EXPECT_EQ(initial_file_paths({ "pavix", "a.txt", a }, base), std::vector<std::string> { a });
    }
    // The working folder belongs to the whole process, so it is put back before the tree is
    // removed.
    fs::current_path(previous);
}
