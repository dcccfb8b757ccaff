// replace_file_atomically and the state folders, in process.
#include "StateTestSupport.h"

#include <state/StateFolders.h>

#include <regex>

using namespace pavix;
using namespace pavix::state_testing;

namespace {

// Runs with a process umask of 0, so modes come from the code alone.
struct OpenUmask {
    // The destructor puts the old mask back even when an ASSERT leaves the test early; the mask
    // belongs to the whole process, so other tests would otherwise inherit it.
    mode_t previous = ::umask(0);
    ~OpenUmask() { ::umask(previous); }
};

std::vector<std::string> temporary_files(fs::path const& folder)
{
    // Relies on the .tmp ending that temporary_file_path gives its names.
    return entry_names_where(folder, [](auto const& name) { return name.ends_with(".tmp"); });
}

}

TEST(AtomicFile, CreatesMissingFoldersPrivatelyAndReplacesWhole)
{
    TempFolder root;
    OpenUmask umask_zero;
    fs::path target = root.path / "a/b/state.json";

    // The first text is longer than the second, so bytes left over from it would show after the
    // replacement. A line feed is added to the content: {} is stored as three bytes.
    ASSERT_FALSE(replace_file_atomically(target, "{\"long\":\"first version\"}").is_error());
    EXPECT_EQ(read_bytes(target), "{\"long\":\"first version\"}\n");
    EXPECT_EQ(mode_of(root.path / "a"), 0700u);
    EXPECT_EQ(mode_of(root.path / "a/b"), 0700u);
    EXPECT_EQ(mode_of(target), 0600u);

    ASSERT_FALSE(replace_file_atomically(target, "{}").is_error());
    EXPECT_EQ(read_bytes(target), "{}\n");
    EXPECT_EQ(mode_of(target), 0600u);
    EXPECT_TRUE(temporary_files(root.path / "a/b").empty());
}

TEST(AtomicFile, TemporaryNameBesideTheTarget)
{
    std::string pid = std::to_string(::getpid());
    // The temporary file shares the target's folder because a rename cannot cross file systems.
    // The process id in the name keeps processes running side by side apart.
    auto name = temporary_file_path("/x/y/editor-state.json");
    EXPECT_EQ(name.parent_path(), "/x/y");
    EXPECT_TRUE(std::regex_match(name.filename().string(), std::regex("\\.editor-state\\.json\\." + pid + "\\.1[0-9]{18}\\.tmp")))
        << name;
    // A name that is not Unicode text, or none at all, is stood in for.
    EXPECT_TRUE(std::regex_match(temporary_file_path("/x/\xff.json").filename().string(), std::regex("\\.state\\.json\\." + pid + "\\.[0-9]+\\.tmp")));
}

TEST(AtomicFile, FailedStepsKeepTheTargetAndRemoveTheTemporaryFile)
{
    TempFolder root;
    fs::path target = root.path / "state.json";
    write_bytes(target, "old\n");

    {
        // A write the file system refuses (as a full disk would).
        FileSizeLimit limit(16);
        // The 100 characters exceed the limit of 16, so the failure comes while writing, before a
        // rename could touch the target.
        auto outcome = replace_file_atomically(target, std::string(100, 'x'));
        ASSERT_TRUE(outcome.is_error());
        EXPECT_EQ(outcome.error().message, "File too large (os error 27)");
    }
    EXPECT_EQ(read_bytes(target), "old\n");
    EXPECT_TRUE(temporary_files(root.path).empty());

    // A rename the system refuses: the target is a folder that holds an entry.
    fs::create_directories(root.path / "folder/inside");
    // Here the failure comes at the last step, so the temporary file has to be removed on this
    // path too.
    auto renamed = replace_file_atomically(root.path / "folder", "{}");
    ASSERT_TRUE(renamed.is_error());
    EXPECT_EQ(renamed.error().message, "Is a directory (os error 21)");
    EXPECT_TRUE(temporary_files(root.path).empty());
    EXPECT_TRUE(fs::is_directory(root.path / "folder/inside"));
}

TEST(AtomicFile, PathsWithoutAParentOrFolder)
{
    TempFolder root;
    // Neither path names a file. The refusal carries the program's own text, unlike the system
    // error expected further down.
    for (char const* target : { "", "/" }) {
        auto outcome = replace_file_atomically(target, "{}");
        ASSERT_TRUE(outcome.is_error());
        EXPECT_EQ(outcome.error().message, "Invalid state path.");
    }
    write_bytes(root.path / "file", "x");
    // A folder cannot be made beneath a regular file, and the attempt must leave that file's
    // content alone.
    auto under_file = replace_file_atomically(root.path / "file/sub/state.json", "{}");
    ASSERT_TRUE(under_file.is_error());
    EXPECT_EQ(under_file.error().message, "Not a directory (os error 20)");
    EXPECT_EQ(read_bytes(root.path / "file"), "x");
}
