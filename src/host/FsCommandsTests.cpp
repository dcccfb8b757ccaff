/*
 * Runs the text file read and write commands against real files in a temporary home folder. The
 * first test covers contents, replacement, creation and exact error texts, the second what is not
 * a regular file. Set-up and checks use plain streams and system calls, so a mistake shared by
 * both commands would still show.
 */
#include <host/FsCommands.h>
#include <host/HostTestSupport.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace pavix::host;
namespace fs = std::filesystem;

namespace {

struct Home : pavix::host::testing::TempFolder {
    std::string operator/(char const* name) const { return (path / name).string(); }
};

std::string contents_of(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}

TEST(FsCommands, ReadsAndReplacesRegularFiles)
{
    Home home;
    auto scope = FsScope::home_scope(home.path);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // read below.
    std::ofstream(home / "a.txt") << "a longer old text";
    EXPECT_EQ(fs_read_text_file(scope, home / "a.txt").value(), "a longer old text");

    // The new text takes 6 bytes and the old one 17, so a write that did not cut the file would
    // leave a tail.
    ASSERT_TRUE(fs_write_text_file(scope, home / "a.txt", "new é").has_value());
    EXPECT_EQ(contents_of(home / "a.txt"), "new é");
    ASSERT_TRUE(fs_write_text_file(scope, home / "made.txt", "made").has_value());
    EXPECT_EQ(fs_read_text_file(scope, home / "made.txt").value(), "made");

    // In UTF-8 the byte E9 opens a three-byte sequence, and here the file ends right after it.
    std::ofstream(home / "latin1.txt") << "caf\xe9";
    EXPECT_EQ(fs_read_text_file(scope, home / "latin1.txt").error().message, "stream did not contain valid UTF-8");
    EXPECT_EQ(fs_read_text_file(scope, home / "missing.txt").error().message, "No such file or directory (os error 2)");
}

// A FIFO opened the ordinary way waits for a peer: these calls would never
// return (and the test would hang) if they opened it so.
TEST(FsCommands, RefusesWhatIsNotARegularFileWithoutWaiting)
{
    Home home;
    auto scope = FsScope::home_scope(home.path);
    ASSERT_EQ(::mkfifo((home / "pipe").c_str(), 0600), 0);
    fs::create_directory(home.path / "folder");

    EXPECT_EQ(fs_read_text_file(scope, home / "pipe").error().message, FS_NOT_A_FILE);
    EXPECT_EQ(fs_write_text_file(scope, home / "pipe", "x").error().message, FS_NOT_A_FILE);
    EXPECT_EQ(fs_read_text_file(scope, home / "folder").error().message, FS_NOT_A_FILE);
    EXPECT_TRUE(fs_write_text_file(scope, home / "folder", "x").is_error());

    // With a reader at the other end, nothing reaches it either.
    int reader = ::open((home / "pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(fs_write_text_file(scope, home / "pipe", "x").error().message, FS_NOT_A_FILE);
    char byte;
    // Zero means an empty pipe with no writer; a byte that got through would give 1.
    EXPECT_EQ(::read(reader, &byte, 1), 0);
    ::close(reader);
}
