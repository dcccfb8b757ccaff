// The single-path and entry commands through the real pavix-ipc, on fixture
// trees in temporary folders.
#include "EntryCommands.h"
#include "FilesTestSupport.h"
#include "SinglePathCommands.h"

#include <base/Utf8.h>

#include <chrono>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>

using namespace pavix;
using namespace pavix::files::testing;
using pavix::testing::IpcClient;

namespace {

// Expected answer: a JSON value for success or the error text.
struct Expect {
    bool ok;
    // For a success this is compared with the dumped reply, so an expected string carries its own
    // quotes and JSON escapes: "\"file\"", not "file".
    std::string text;
    static Expect value(std::string json) { return { true, std::move(json) }; }
    static Expect error(std::string text) { return { false, std::move(text) }; }
};

// Checks the outcome first and then the JSON or the error text. Both are EXPECT checks, so a
// mismatch is reported under the row's label and the remaining rows still run.
void expect_reply(IpcClient::Reply const& reply, Expect const& expected, std::string const& label)
{
    EXPECT_EQ(reply.ok, expected.ok) << label << ": " << reply.value.dump();
    if (expected.ok)
        EXPECT_EQ(reply.value.dump(), expected.text) << label;
    else
        EXPECT_EQ(reply.error(), expected.text) << label;
}

// Binding creates the socket's entry in the file system, and closing the descriptor leaves that
// entry behind, so the tests get a socket path with nobody listening. snprintf cuts a path that
// does not fit sun_path, so the temporary folder's path has to stay short.
void make_socket(std::string const& path)
{
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

// Sets the access and modification times to the same moment. Negative seconds name a time before
// 1970: -86400 is one day before the epoch.
void set_modified(std::string const& path, time_t seconds, long nanoseconds)
{
    timespec times[2] = { { seconds, nanoseconds }, { seconds, nanoseconds } };
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A folder with the kinds of entry that the reading commands must tell apart: text, binary and
// non-UTF-8 files, links to a file, to a folder and to nothing, a FIFO, a socket, and files with
// chosen modification times.
struct ReadingTree {
    TempFolder root;
    ReadingTree()
    {
        write_bytes(root / "empty.txt", "");
        write_bytes(root / "text.txt", "h\xC3\xA9llo\r\nworld\r");
        write_bytes(root / "bom.txt", "\xEF\xBB\xBFmarked");
        // This file and the next mark the edge of the binary check. Here the zero byte has index
        // 8191, the last of the first 8192 bytes, and the file counts as binary; in the next it
        // has index 8192 and the file is read as text.
        write_bytes(root / "zero-8191.bin", std::string(8191, 'a') + '\0');
        write_bytes(root / "zero-8192.txt", std::string(8192, 'a') + '\0' + "b");
        // The length of 6 is given because the text holds zero bytes; built from the literal
        // alone, the string would end after the 'h'.
        write_bytes(root / "utf16.txt", std::string("\xFF\xFEh\0i\0", 6));
        // 0xE9 opens a three-byte sequence, and the file ends right after it, so this is not valid
        // UTF-8.
        write_bytes(root / "latin1.txt", "caf\xE9");
        fs::create_directories(root.path / "folder");
        fs::create_symlink(root / "text.txt", root / "link-to-file");
        fs::create_symlink(root / "folder", root / "link-to-folder");
        fs::create_symlink(root / "missing", root / "broken-link");
        ::mkfifo((root / "fifo").c_str(), 0600);
        make_socket(root / "socket");
        write_bytes(root / "old.txt", "old");
        // A time before the epoch: the fingerprint is expected to answer null for it instead of a
        // negative number.
        set_modified(root / "old.txt", -86400, 0);
        write_bytes(root / "epoch.txt", "e");
        // 900000 ns is 0.9 ms after the epoch, and the expected answer is 0, so the part below a
        // millisecond is dropped.
        set_modified(root / "epoch.txt", 0, 900000);
        write_bytes(root / "dated.txt", "dated");
        // 123999999 ns is just short of 124 ms; the expected 1700000000123 shows that the time is
        // cut and not rounded.
        set_modified(root / "dated.txt", 1700000000, 123999999);
    }
};

}

// Runs the reading commands over the fixture in one pavix-ipc process, so a call that blocked on
// the FIFO or read /dev/zero without end would hold up the rows after it.
TEST(SinglePathCommands, AnswerEveryKindOfPath)
{
    ReadingTree tree;
    auto const& root = tree.root;
    IpcClient client(isolated_environment(root));
    std::string const not_a_file = "Path is not a file.";
    std::string const missing = "No such file or directory (os error 2)";
    // Links are expected to be followed: link-to-file answers 14 bytes, the size of text.txt (é
    // takes two). A broken link has no single answer: path_kind says other, file_fingerprint gives
    // the system's error, and read_file_text says it is not a file.
    struct Row {
        char const* command;
        std::string path;
        Expect expected;
    } const rows[] = {
        { "path_kind", root / "text.txt", Expect::value("\"file\"") },
        { "path_kind", root / "folder", Expect::value("\"directory\"") },
        { "path_kind", root / "missing", Expect::value("\"other\"") },
        { "path_kind", root / "link-to-file", Expect::value("\"file\"") },
        { "path_kind", root / "link-to-folder", Expect::value("\"directory\"") },
        { "path_kind", root / "broken-link", Expect::value("\"other\"") },
        { "path_kind", root / "fifo", Expect::value("\"other\"") },
        { "path_kind", root / "socket", Expect::value("\"other\"") },
        { "path_kind", "/dev/null", Expect::value("\"other\"") },

        { "file_byte_length", root / "empty.txt", Expect::value("0") },
        { "file_byte_length", root / "link-to-file", Expect::value("14") },
        { "file_byte_length", root / "missing", Expect::error(not_a_file) },
        { "file_byte_length", root / "folder", Expect::error(not_a_file) },
        { "file_byte_length", root / "fifo", Expect::error(not_a_file) },

        { "file_fingerprint", root / "missing", Expect::error(missing) },
        { "file_fingerprint", root / "broken-link", Expect::error(missing) },
        { "file_fingerprint", root / "folder", Expect::error(not_a_file) },
        { "file_fingerprint", root / "link-to-folder", Expect::error(not_a_file) },
        { "file_fingerprint", root / "fifo", Expect::error(not_a_file) },
        { "file_fingerprint", "/dev/zero", Expect::error(not_a_file) },
        { "file_fingerprint", root / "old.txt", Expect::value(R"({"length":3,"modifiedMs":null})") },
        { "file_fingerprint", root / "epoch.txt", Expect::value(R"({"length":1,"modifiedMs":0})") },
        { "file_fingerprint", root / "dated.txt", Expect::value(R"({"length":5,"modifiedMs":1700000000123})") },

        { "read_file_text", root / "empty.txt", Expect::value("\"\"") },
        { "read_file_text", root / "text.txt", Expect::value("\"h\xC3\xA9llo\\r\\nworld\\r\"") },
        { "read_file_text", root / "link-to-file", Expect::value("\"h\xC3\xA9llo\\r\\nworld\\r\"") },
        { "read_file_text", root / "bom.txt", Expect::value("\"\xEF\xBB\xBFmarked\"") },
        { "read_file_text", root / "zero-8191.bin", Expect::error("Binary files cannot be opened.") },
        { "read_file_text", root / "zero-8192.txt", Expect::value("\"" + std::string(8192, 'a') + "\\u0000b\"") },
        { "read_file_text", root / "utf16.txt", Expect::error("Binary files cannot be opened.") },
        { "read_file_text", root / "latin1.txt", Expect::error("This file is not valid UTF-8 text.") },
        { "read_file_text", root / "missing", Expect::error(not_a_file) },
        { "read_file_text", root / "folder", Expect::error(not_a_file) },
        { "read_file_text", root / "broken-link", Expect::error(not_a_file) },
        // Neither blocks the window nor fills memory.
        { "read_file_text", root / "fifo", Expect::error(not_a_file) },
        { "read_file_text", root / "socket", Expect::error(not_a_file) },
        { "read_file_text", "/dev/zero", Expect::error(not_a_file) },
    };
    for (auto const& row : rows)
        expect_reply(client.call(row.command, path_args(row.path)), row.expected, std::string(row.command) + " " + row.path);

    // A file that reports no size is still read to its end.
    auto status = client.call("read_file_text", path_args("/proc/self/status"));
    ASSERT_TRUE(status.ok) << status.error();
    // /proc/self stands for the process that opens it, so the text names pavix-ipc and not the
    // test. Searching backwards from position 0 can match only at the start, which makes this a
    // prefix check.
    EXPECT_EQ(status.value.as_string().rfind("Name:\tpavix-ipc", 0), 0u);
    EXPECT_EQ(client.finish(), 0);
}

// The steps build on each other in one folder: doc.txt is replaced, emptied and then reached
// through links. The exact list of names in the middle shows that no helper file stayed behind.
// The refusals come after it because they need a FIFO and a folder that the list does not name.
TEST(SinglePathCommands, WriteReplacesWholeAndRefusesWhatIsNoFile)
{
    TempFolder root;
    IpcClient client(isolated_environment(root));
    auto write = [&](std::string const& path, std::string const& contents) {
        Json args = path_args(path);
        args.set("contents", contents);
        return client.call("write_file_text", args);
    };

    // An existing file keeps its mode and owner; a shorter text leaves no
    // trace, and nothing else is left in the folder.
    write_bytes(root / "doc.txt", "a much longer old content");
    ::chmod((root / "doc.txt").c_str(), 0640);
    // Giving a file to another user takes root's rights, so ownership is checked only when the
    // test has them. The numbers need no matching accounts.
    bool privileged = ::geteuid() == 0;
    if (privileged) {
        ASSERT_EQ(::chown((root / "doc.txt").c_str(), 1234, 5678), 0);
    }
    EXPECT_TRUE(write(root / "doc.txt", "new\r\n\xC3\xA9").ok);
    EXPECT_EQ(read_bytes(root / "doc.txt"), "new\r\n\xC3\xA9");
    struct stat after {};
    ::stat((root / "doc.txt").c_str(), &after);
    // The mask drops the file-type bits and keeps the permission bits together with setuid, setgid
    // and sticky, so a bit too many fails as well as one too few.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    if (privileged) {
        EXPECT_EQ(after.st_uid, 1234u);
        EXPECT_EQ(after.st_gid, 5678u);
    }

    EXPECT_TRUE(write(root / "doc.txt", "").ok);
    EXPECT_EQ(fs::file_size(root / "doc.txt"), 0u);
    EXPECT_TRUE(write(root / "created.md", "").ok);
    EXPECT_TRUE(fs::exists(root / "created.md"));

    // Through links, relative or not, the target is written and the links
    // stay links.
    fs::create_symlink(root / "doc.txt", root / "doc-link");
    // The relative target is resolved from the folder that holds the link, not from the program's
    // current folder. The write below thus passes two links before it reaches doc.txt.
    fs::create_symlink("doc-link", root / "link-to-link");
    EXPECT_TRUE(write(root / "link-to-link", "via link").ok);
    EXPECT_EQ(read_bytes(root / "doc.txt"), "via link");
    EXPECT_TRUE(fs::is_symlink(root.path / "doc-link"));
    EXPECT_TRUE(fs::is_symlink(root.path / "link-to-link"));
    // A link to a missing file makes the file.
    fs::create_symlink("made.txt", root / "dangling");
    EXPECT_TRUE(write(root / "dangling", "made").ok);
    EXPECT_EQ(read_bytes(root / "made.txt"), "made");
    EXPECT_TRUE(fs::is_symlink(root.path / "dangling"));
    std::vector<std::string> names;
    for (auto const& entry : fs::directory_iterator(root.path))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // home and runtime come with the folder and client set up at the top, not from the writes. A
    // temporary file left by a save would appear here as an extra name.
    EXPECT_EQ(names, (std::vector<std::string> { "created.md", "dangling", "doc-link", "doc.txt", "home", "link-to-link", "made.txt", "runtime" }));

    ::mkfifo((root / "fifo").c_str(), 0600);
    fs::create_directories(root.path / "folder");
    // doc.txt/inside.txt has a file where its parent should be, and bare-name.txt has no folder
    // part at all; both are expected to give the same text as a missing parent. A folder as the
    // target gives the system's own error instead.
    struct Row {
        std::string path;
        std::string error;
    } const refused[] = {
        { root / "no-such-folder/doc.txt", "Parent folder does not exist." },
        { "bare-name.txt", "Parent folder does not exist." },
        { root / "doc.txt/inside.txt", "Parent folder does not exist." },
        // Neither blocks on a FIFO without a reader nor writes a device.
        { root / "fifo", "Path is not a file." },
        { "/dev/null", "Path is not a file." },
        { root / "folder", "Is a directory (os error 21)" },
    };
    for (auto const& row : refused) {
        auto reply = write(row.path, "text");
        EXPECT_FALSE(reply.ok) << row.path;
        EXPECT_EQ(reply.error(), row.error) << row.path;
    }
    EXPECT_FALSE(fs::exists(root.path / "no-such-folder"));
    // A bare name would be resolved from some current folder, so the file is looked for both in
    // the fixture's home and where the test itself runs.
    EXPECT_FALSE(fs::exists(root.path / "home/bare-name.txt"));
    EXPECT_FALSE(fs::exists("bare-name.txt"));
    EXPECT_EQ(client.finish(), 0);
}

// Pins the order of the checks in child_path_in_directory as well as the results: the name is
// trimmed and tested before the folder is looked at, so a blank name in a missing folder answers
// "Name is required."
TEST(EntryCommands, CreateFilesAndFolders)
{
    TempFolder root;
    IpcClient client(isolated_environment(root));
    auto call = [&](char const* command, std::string const& directory, std::string const& name) {
        Json args = Json::object();
        args.set("directory", directory);
        args.set("name", name);
        return client.call(command, args);
    };
    auto dir = root / "work";
    fs::create_directories(dir + "/sub");
    write_bytes(dir + "/existing.txt", "keep me");
    // Passed below as the directory of a new file, which must then appear in work itself.
    fs::create_symlink(dir, root / "work-link");

    struct Row {
        char const* command;
        std::string directory;
        // White space is trimmed at the ends only, Unicode's included: U+3000 and U+2003 go, while
        // the U+00A0 inside the name stays. The name may also be a path: from work/sub, ../up.txt
        // makes work/up.txt, and an absolute name is used as it stands.
        std::string name;
        Expect expected;
        std::string created;  // a path that exists afterwards, when the call works
    } const rows[] = {
        { "create_file", dir, "  padded.txt \t", Expect::value("null"), dir + "/padded.txt" },
        { "create_file", dir, "\u3000wide\u00A0space.txt\u2003", Expect::value("null"), dir + "/wide\u00A0space.txt" },
        { "create_file", root / "does-not-exist", "   ", Expect::error("Name is required."), "" },
        { "create_file", dir, "", Expect::error("Name is required."), "" },
        { "create_file", dir, "existing.txt", Expect::error("File exists (os error 17)"), "" },
        { "create_file", dir, "sub", Expect::error("File exists (os error 17)"), "" },
        { "create_file", dir + "/existing.txt", "x.txt", Expect::error("Path is not a directory."), "" },
        { "create_file", root / "does-not-exist", "x.txt", Expect::error("Path is not a directory."), "" },
        { "create_file", root / "work-link", "through-link.txt", Expect::value("null"), dir + "/through-link.txt" },
        { "create_file", dir + "/sub", "../up.txt", Expect::value("null"), dir + "/up.txt" },
        { "create_file", dir, root / "absolute.txt", Expect::value("null"), root / "absolute.txt" },
        { "create_file", dir, "missing/leaf.txt", Expect::error("No such file or directory (os error 2)"), "" },
        { "create_folder", dir, " new-folder ", Expect::value("null"), dir + "/new-folder" },
        { "create_folder", dir, "sub/leaf", Expect::value("null"), dir + "/sub/leaf" },
        { "create_folder", dir, "missing/leaf", Expect::error("No such file or directory (os error 2)"), "" },
        { "create_folder", dir, "existing.txt", Expect::error("File exists (os error 17)"), "" },
        { "create_folder", dir, "\t", Expect::error("Name is required."), "" },
    };
    for (auto const& row : rows) {
        expect_reply(call(row.command, row.directory, row.name), row.expected, std::string(row.command) + " " + row.name);
        // Rows that expect an error leave this empty, so nothing is looked up for them.
        if (!row.created.empty()) {
            EXPECT_TRUE(fs::exists(row.created)) << row.created;
        }
    }
    // create_file opens with O_EXCL, which fails on an existing name before the file could be
    // touched, so the old content must still be there.
    EXPECT_EQ(read_bytes(dir + "/existing.txt"), "keep me");
    EXPECT_TRUE(fs::is_directory(dir + "/new-folder"));
    EXPECT_TRUE(fs::is_regular_file(dir + "/padded.txt"));
    // Neither command makes missing parents, so the two failed missing/leaf calls must leave no
    // folder behind.
    EXPECT_FALSE(fs::exists(dir + "/missing"));
    EXPECT_EQ(client.finish(), 0);
}

// An existing target is refused whatever its kind, and the files and folders named in the refused
// rows are looked at again afterwards. The accepted rows cover a change of letter case, a name
// that trims to itself, and an ordinary rename.
TEST(EntryCommands, RenameNeverReplacesAnotherEntry)
{
    TempFolder root;
    IpcClient client(isolated_environment(root));
    auto rename = [&](std::string const& path, std::string const& name) {
        Json args = path_args(path);
        args.set("newName", name);
        return client.call("rename_path", args);
    };
    write_bytes(root / "a.txt", "A");
    write_bytes(root / "b.txt", "B");
    write_bytes(root / "Readme.md", "readme");
    // The system's plain rename refuses a folder with content as a target but replaces an empty
    // one without a word. The row that moves a folder onto empty is therefore the one that shows
    // the no-replace rule at work.
    fs::create_directories(root.path / "full/inside");
    fs::create_directories(root.path / "empty");
    fs::create_directories(root.path / "moving");

    // Renaming a.txt to " a.txt " trims to its own name. The no-replace rename reports EEXIST,
    // same_entry finds one inode behind both paths, the lower-cased texts agree, and the plain
    // rename of a file onto itself then succeeds.
    struct Row {
        std::string path;
        std::string name;
        Expect expected;
    } const rows[] = {
        { root / "a.txt", "b.txt", Expect::error("File exists (os error 17)") },
        { root / "moving", "empty", Expect::error("File exists (os error 17)") },
        { root / "moving", "full", Expect::error("File exists (os error 17)") },
        { root / "a.txt", "empty", Expect::error("File exists (os error 17)") },
        { root / "a.txt", " \t", Expect::error("Name is required.") },
        { "/", "x", Expect::error("Cannot rename this path.") },
        { root / "missing.txt", "other.txt", Expect::error("No such file or directory (os error 2)") },
        { root / "Readme.md", "README.md", Expect::value("null") },
        { root / "a.txt", " a.txt ", Expect::value("null") },
        { root / "moving", "  moved  ", Expect::value("null") },
    };
    for (auto const& row : rows)
        expect_reply(rename(row.path, row.name), row.expected, row.path + " -> " + row.name);

    EXPECT_EQ(read_bytes(root / "a.txt"), "A");
    EXPECT_EQ(read_bytes(root / "b.txt"), "B");
    EXPECT_TRUE(fs::is_directory(root.path / "full/inside"));
    EXPECT_TRUE(fs::is_directory(root.path / "empty"));
    EXPECT_TRUE(fs::is_directory(root.path / "moved"));
    EXPECT_EQ(read_bytes(root / "README.md"), "readme");
    // The old spelling must be gone, so the change of case moved the entry and did not make a
    // second one.
    EXPECT_FALSE(fs::exists(root.path / "Readme.md"));
    EXPECT_EQ(client.finish(), 0);
}

// The rename used where the file system has no no-replace rename: called
// directly, since the test machine's file systems all have one.
TEST(RenameFallback, KeepsTheNoReplaceGuarantee)
{
    TempFolder root;
    write_bytes(root / "a.txt", "A");
    write_bytes(root / "b.txt", "B");
    fs::create_directories(root.path / "dir/inside");
    fs::create_directories(root.path / "empty");
    fs::create_symlink(root / "a.txt", root / "link");
    // The rows run in order, and the refusals come first because they need a.txt and dir in place.
    // Files go through a hard link followed by an unlink; folders go through a look at the target
    // and a plain rename. Only that look saves empty, since renaming dir onto an empty folder
    // would succeed.
    struct Row {
        std::string source;
        std::string target;
        int error;
    } const rows[] = {
        { root / "a.txt", root / "b.txt", EEXIST },
        { root / "dir", root / "empty", EEXIST },
        { root / "a.txt", root / "empty", EEXIST },
        { root / "missing", root / "free", ENOENT },
        { root / "a.txt", root / "a-moved.txt", 0 },
        { root / "dir", root / "dir-moved", 0 },
        { root / "link", root / "link-moved", 0 },
    };
    for (auto const& row : rows)
        EXPECT_EQ(files::rename_without_replacing_fallback(row.source, row.target), row.error) << row.source << " -> " << row.target;
    EXPECT_EQ(read_bytes(root / "a-moved.txt"), "A");
    EXPECT_EQ(read_bytes(root / "b.txt"), "B");
    EXPECT_FALSE(fs::exists(root.path / "a.txt"));
    EXPECT_TRUE(fs::is_directory(root.path / "dir-moved/inside"));
    EXPECT_TRUE(fs::is_directory(root.path / "empty"));
    EXPECT_TRUE(fs::is_symlink(root.path / "link-moved"));
    // When link is moved, a.txt has already gone and link points at nothing. lstat and linkat
    // without the follow flag act on the link itself, so it moves all the same and keeps its
    // target text.
    EXPECT_EQ(fs::read_symlink(root.path / "link-moved"), root.path / "a.txt");
}

// Removes a tree whose links lead out of it, then a link to a folder, then single entries.
// outside/precious.txt is read again after each of the first two: had a link been entered, its
// content would be gone.
TEST(EntryCommands, DeleteNeverFollowsLinks)
{
    TempFolder root;
    IpcClient client(isolated_environment(root));
    auto remove = [&](std::string const& path) { return client.call("delete_path", path_args(path)); };

    write_bytes(root / "outside/precious.txt", "keep");
    write_bytes(root / "tree/a/b/file.txt", "x");
    write_bytes(root / "tree/top.txt", "x");
    fs::create_symlink(root / "outside", root / "tree/a/link-to-outside");
    fs::create_symlink(root / "outside/precious.txt", root / "tree/link-to-file");
    fs::create_symlink(root / "nowhere", root / "tree/a/b/broken");
    ::mkfifo((root / "tree/a/fifo").c_str(), 0600);
    // Deeper than a recursion would like.
    std::string deep = root / "tree/deep";
    // With tree, deep and the 200 folders made here, the removal holds 202 listings open when it
    // reaches the leaf. Each one uses a descriptor, so a greater depth here also needs a higher
    // descriptor limit for the program.
    for (int i = 0; i < 200; ++i)
        deep += "/d";
    fs::create_directories(deep);
    write_bytes(deep + "/leaf.txt", "leaf");

    EXPECT_TRUE(remove(root / "tree").ok);
    EXPECT_FALSE(fs::exists(root.path / "tree"));
    EXPECT_EQ(read_bytes(root / "outside/precious.txt"), "keep");

    // A link to a folder at the top goes as a link.
    fs::create_symlink(root / "outside", root / "top-link");
    EXPECT_TRUE(remove(root / "top-link").ok);
    EXPECT_FALSE(fs::is_symlink(root.path / "top-link"));
    EXPECT_EQ(read_bytes(root / "outside/precious.txt"), "keep");

    fs::create_symlink(root / "nowhere", root / "broken");
    ::mkfifo((root / "fifo").c_str(), 0600);
    write_bytes(root / "file.txt", "x");
    // delete_path begins with stat, which follows links, so a broken link gets the same answer as
    // a missing path and stays where it is. The FIFO is unlinked without being opened, so the lack
    // of a writer does not matter.
    struct Row {
        std::string path;
        Expect expected;
    } const rows[] = {
        { root / "broken", Expect::error("Path does not exist.") },
        { root / "missing", Expect::error("Path does not exist.") },
        { root / "file.txt", Expect::value("null") },
        { root / "fifo", Expect::value("null") },
    };
    for (auto const& row : rows)
        expect_reply(remove(row.path), row.expected, row.path);
    EXPECT_TRUE(fs::is_symlink(root.path / "broken"));
    EXPECT_FALSE(fs::exists(root.path / "file.txt"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root.path / "fifo")));
    EXPECT_EQ(client.finish(), 0);
}

// The two clients take the two branches of reveal_in_explorer: a non-empty bus address selects
// dbus-send, and without a bus the configured opener is used. The test compares the argument lists
// of the programs started, so no file manager has to answer.
TEST(EntryCommands, RevealThroughFileManagerOrOpener)
{
    TempFolder root;
    write_bytes(root / "my docs/a,b é.txt", "x");
    std::string file = root / "my docs/a,b é.txt";
    std::string folder = root / "my docs";
    // root / "" ends in a slash, and the root goes in unescaped, so the expectation holds only
    // while the temporary folder's path has no character that file_uri would encode.
    std::string encoded_folder = "file://" + (root / "") + "my%20docs";

    {
        IpcClient client(isolated_environment(root, { { "DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent" } }));
        EXPECT_TRUE(client.call("reveal_in_explorer", path_args(file)).ok);
        EXPECT_TRUE(client.call("reveal_in_explorer", path_args(folder)).ok);
        auto missing = client.call("reveal_in_explorer", path_args(root / "missing"));
        EXPECT_EQ(missing.error(), "Path does not exist.");
        auto calls = client.spawned();
        // Two of the three calls start a program; the missing path is refused before that. The
        // count is asserted because both elements are indexed below.
        ASSERT_EQ(calls.size(), 2u);
        std::string common = R"(["dbus-send","--session","--type=method_call","--dest=org.freedesktop.FileManager1","/org/freedesktop/FileManager1",)";
        // For a file the method is ShowItems. Its name shows the escapes: the comma becomes %2C,
        // which keeps dbus-send from splitting the item there, the space %20, and é its two bytes,
        // %C3%A9.
        EXPECT_EQ(calls[0].dump(),
            common + R"("org.freedesktop.FileManager1.ShowItems","array:string:)" + encoded_folder + R"(/a%2Cb%20%C3%A9.txt","string:"])");
        EXPECT_EQ(calls[1].dump(), common + R"("org.freedesktop.FileManager1.ShowFolders","array:string:)" + encoded_folder + R"(","string:"])");
        EXPECT_EQ(client.finish(), 0);
    }
    {
        IpcClient client(isolated_environment(root, { { "PAVIX_OPENER", "/opt/test/opener" } }));
        EXPECT_TRUE(client.call("reveal_in_explorer", path_args(file)).ok);
        EXPECT_TRUE(client.call("reveal_in_explorer", path_args(folder)).ok);
        auto calls = client.spawned();
        ASSERT_EQ(calls.size(), 2u);
        // The opener is handed a folder and cannot be told to select a file, so the file's parent
        // takes its place and both calls end up with the same arguments.
        EXPECT_EQ(calls[0].dump(), Json(Json::Array { Json("/opt/test/opener"), Json(folder) }).dump());
        EXPECT_EQ(calls[1].dump(), Json(Json::Array { Json("/opt/test/opener"), Json(folder) }).dump());
        EXPECT_EQ(client.finish(), 0);
    }
}

// A std::string can carry a zero byte, but the system's path ends at it, so "keep\0.bak" would act
// on the existing keep. The rows expect a refusal for a path or for a name, and the listing and
// the content at the end show that the real entries were left alone.
TEST(PathArguments, ANulCharacterIsRefusedAndTouchesNothing)
{
    TempFolder root;
    write_bytes(root / "keep", "kept text");
    write_bytes(root / "folder/inner.txt", "inner");
    IpcClient client(isolated_environment(root));
    // The count of 1 is needed; from the literal alone the string would be empty and the rows
    // would test ordinary paths.
    std::string const nul("\0", 1);
    std::string const keep_nul = root / ("keep" + nul + ".bak");
    // Cut at the zero byte, this names the existing folder and not something below it, so a
    // removal that went ahead would take inner.txt along.
    std::string const folder_nul = root / ("folder" + nul + "/x");

    auto args = [](std::initializer_list<std::pair<char const*, Json>> items) {
        Json out = Json::object();
        for (auto const& [key, value] : items)
            out.set(key, value);
        return out;
    };
    std::string const path_text = "Path contains a NUL character.";
    std::string const name_text = "Name contains a NUL character.";
    // create_file and rename_path appear once with the zero byte in the path and once with it in
    // the name, because the two are checked separately and answer with different texts.
    struct Row {
        char const* command;
        Json args;
        std::string error;
    } const rows[] = {
        { "path_kind", path_args(keep_nul), path_text },
        { "file_byte_length", path_args(keep_nul), path_text },
        { "file_fingerprint", path_args(keep_nul), path_text },
        { "read_file_text", path_args(keep_nul), path_text },
        { "read_file_text_piece", args({ { "path", Json(keep_nul) }, { "start", Json(0u) }, { "maxBytes", Json(16u) } }), path_text },
        { "write_file_text", args({ { "path", Json(keep_nul) }, { "contents", Json("overwritten") } }), path_text },
        { "delete_path", path_args(keep_nul), path_text },
        { "delete_path", path_args(folder_nul), path_text },
        { "reveal_in_explorer", path_args(keep_nul), path_text },
        { "directory_children", args({ { "path", Json(root / ("folder" + nul)) }, { "showIgnored", Json(false) } }), path_text },
        { "create_file", args({ { "directory", Json(root.path.string()) }, { "name", Json("x" + nul + "y") } }), name_text },
        { "create_folder", args({ { "directory", Json(root.path.string()) }, { "name", Json("x" + nul + "y") } }), name_text },
        { "create_file", args({ { "directory", Json(root / ("folder" + nul + "z")) }, { "name", Json("x") } }), path_text },
        { "rename_path", args({ { "path", Json(keep_nul) }, { "newName", Json("renamed") } }), path_text },
        { "rename_path", args({ { "path", Json(root / "keep") }, { "newName", Json("x" + nul + "y") } }), name_text },
        { "search_directory_entries",
            args({ { "path", Json(root / ("folder" + nul)) }, { "query", Json("inner") }, { "showIgnored", Json(false) },
                { "requestId", Json(1) } }),
            path_text },
        { "choose_save_path", args({ { "defaultPath", Json(keep_nul) } }), path_text },
    };
    for (auto const& row : rows) {
        auto reply = client.call(row.command, row.args);
        expect_reply(reply, Expect::error(row.error), std::string(row.command) + " " + row.args.dump());
    }
    // Lists the whole tree relative to the root, so an entry that was added, lost or renamed at
    // any depth shows up. The order of iteration is unspecified, hence the sort.
    std::vector<std::string> entries;
    for (auto const& entry : fs::recursive_directory_iterator(root.path))
        entries.push_back(fs::relative(entry.path(), root.path).string());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string> { "folder", "folder/inner.txt", "home", "keep", "runtime" }));
    EXPECT_EQ(read_bytes(root / "keep"), "kept text");
    EXPECT_EQ(client.finish(), 0);
}

namespace {

// Gives the names in a fixed order, so listings taken before and after a save can be compared
// directly. Hidden names are included, which lets a forgotten temporary file show; sub-folders are
// not entered.
std::vector<std::string> sorted_names(fs::path const& folder)
{
    std::vector<std::string> names;
    for (auto const& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Tells the two ways of saving apart: writing in place keeps the inode number, while renaming a
// new file over the old one brings another.
ino_t inode_of(std::string const& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_ino;
}

// While it lives, no entry can be made, removed or renamed in `folder`; the
// files in it stay writable. Root is refused nothing by permissions, so it
// marks the folder immutable instead.
struct LockedFolder {
    fs::path folder;
    // Records whether the flag was really set. The destructor then undoes only what was done, and
    // a test can check that the lock holds before it relies on it.
    bool immutable { false };
    explicit LockedFolder(fs::path path)
        : folder(std::move(path))
    {
        // Making, removing or renaming an entry needs write permission on the folder, which 0555
        // takes away. Changing the content of an existing file asks for the file's own permission
        // only.
        if (::geteuid() != 0) {
            ::chmod(folder.c_str(), 0555);
            return;
        }
        set_immutable(true);
    }
    ~LockedFolder()
    {
        // The flag has to be cleared before the mode is set below, because an immutable folder
        // refuses a change of mode as well.
        if (immutable)
            set_immutable(false);
        ::chmod(folder.c_str(), 0755);
    }
    void set_immutable(bool on)
    {
        int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        // Reads the folder's flags and writes them back with a single bit changed, so its other
        // attributes stay. The comma expression works out the new flags between the two calls. On
        // a file system without such flags the first ioctl fails and done stays false.
        bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0
            && (flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
        if (fd >= 0)
            ::close(fd);
        if (on)
            immutable = done;
    }
};

}

// Makes saves fail part way and expects the old texts and the list of names to be unchanged after
// each one. It covers a file with one name, a file that does not exist yet, and both names of a
// hard-linked file, whose save must keep the link.
TEST(SinglePathCommands, AFailedSaveLeavesTheOldTextWhole)
{
    TempFolder root;
    write_bytes(root / "doc.txt", "old text");
    write_bytes(root / "shared.txt", "shared old");
    ASSERT_EQ(::link((root / "shared.txt").c_str(), (root / "shared-twin.txt").c_str()), 0);
    ino_t const shared = inode_of(root / "shared.txt");

    // The program cannot write a file beyond 4 KiB, as on a full disk.
    auto client = [&] {
        // The limit object lives only while the lambda runs. The returned client is built before
        // the limit is destroyed, so the program starts under it.
        FileSizeLimit limit(4096);
        return IpcClient(isolated_environment(root));
    }();
    auto const before = sorted_names(root.path);
    auto write = [&](std::string const& path, std::string const& contents) {
        Json args = path_args(path);
        args.set("contents", contents);
        return client.call("write_file_text", args);
    };
    // 64 KiB is sixteen times the limit of 4096 bytes, so some of the text could be written before
    // the failure. That is the case in which a file overwritten directly would lose its old
    // content.
    std::string const big(64 * 1024, 'n');
    std::string const too_large = "File too large (os error 27)";
    for (char const* name : { "doc.txt", "new.txt", "shared.txt", "shared-twin.txt" }) {
        SCOPED_TRACE(name);
        auto reply = write(root / name, big);
        EXPECT_EQ(reply.error(), too_large);
        // new.txt is not among the names taken before, so this also catches a failed save that
        // leaves an empty or partial file.
        EXPECT_EQ(sorted_names(root.path), before);
    }
    EXPECT_EQ(read_bytes(root / "doc.txt"), "old text");
    EXPECT_EQ(read_bytes(root / "shared.txt"), "shared old");
    EXPECT_EQ(read_bytes(root / "shared-twin.txt"), "shared old");

    // A file with several names is written where it is: every name sees the
    // new text, longer or shorter.
    EXPECT_TRUE(write(root / "shared-twin.txt", "shared new, and longer").ok);
    EXPECT_EQ(read_bytes(root / "shared.txt"), "shared new, and longer");
    // Five bytes replace twenty-two here. Without cutting the file to its new length, the twin
    // would read "shortd new, and longer".
    EXPECT_TRUE(write(root / "shared.txt", "short").ok);
    EXPECT_EQ(read_bytes(root / "shared-twin.txt"), "short");
    // The same inode and a link count of 2 show that the saves wrote into the shared file;
    // renaming a new file into place would have separated the two names.
    EXPECT_EQ(inode_of(root / "shared.txt"), shared);
    EXPECT_EQ(fs::hard_link_count(root.path / "shared.txt"), 2u);
    EXPECT_EQ(sorted_names(root.path), before);
}

// Follows a text through the two-step save: pieces gather outside the file, and a save that names
// their total length writes them at once. The blocks share one path, so what one block leaves
// saved or staged is what the next starts from.
TEST(SinglePathCommands, ATextSentInPiecesIsWrittenWholeByTheSaveThatNamesIt)
{
    TempFolder root;
    write_bytes(root / "doc.txt", "old text");
    IpcClient client(isolated_environment(root));
    auto const names = sorted_names(root.path);
    std::string const doc = root / "doc.txt";
    // start is the byte offset of this piece within the staged text, and a success answers the
    // length reached so far, which is the start the next piece has to give.
    auto piece = [&](bool first, uint64_t start, std::string const& text) {
        Json args = path_args(doc);
        args.set("first", first);
        args.set("start", start);
        args.set("text", text);
        return client.call("write_file_text_piece", args);
    };
    auto save = [&](uint64_t bytes) {
        Json args = path_args(doc);
        args.set("bytes", bytes);
        return client.call("write_staged_file_text", args);
    };

    // The pieces, a character of two bytes among them, leave the file as it is until the save.
    auto first = piece(true, 0, "new\r\n\xC3\xA9");
    ASSERT_TRUE(first.ok) << first.error();
    // "new" is 3 bytes, CR LF 2 and é 2, which makes 7. The next piece therefore starts at 7, and
    // its 9 bytes bring the total to 16.
    EXPECT_EQ(first.value.dump(), R"({"bytes":7})");
    EXPECT_EQ(piece(false, 7, " and more").value.dump(), R"({"bytes":16})");
    EXPECT_EQ(read_bytes(root / "doc.txt"), "old text");
    auto saved = save(16);
    ASSERT_TRUE(saved.ok) << saved.error();
    EXPECT_EQ(read_bytes(root / "doc.txt"), "new\r\n\xC3\xA9 and more");
    // Taken by the save: naming it again writes nothing.
    EXPECT_EQ(save(16).error(), "The text for " + doc + " was not begun.");

    // A first piece starts afresh what an earlier, unfinished one staged.
    EXPECT_TRUE(piece(true, 0, "left over").ok);
    EXPECT_TRUE(piece(true, 0, "fresh").ok);
    EXPECT_TRUE(save(5).ok);
    EXPECT_EQ(read_bytes(root / "doc.txt"), "fresh");

    // Refused, with the file left whole: a piece out of place (which drops
    // the staged text), a first piece not at byte 0, a piece with nothing
    // begun, and a save naming another length.
    EXPECT_TRUE(piece(true, 0, "abc").ok);
    // "abc" ends at byte 3, so a piece that starts at 2 would overlap it by one byte.
    EXPECT_EQ(piece(false, 2, "d").error(), "A piece of the text for " + doc + " starts at byte 2, but the staged text ends at byte 3.");
    EXPECT_EQ(save(3).error(), "The text for " + doc + " was not begun.");
    EXPECT_EQ(piece(true, 4, "abc").error(), "The first piece of the text for " + doc + " must start at byte 0.");
    // Still not begun: the refused first piece above staged nothing.
    EXPECT_EQ(piece(false, 0, "abc").error(), "The text for " + doc + " was not begun.");
    EXPECT_TRUE(piece(true, 0, "abc").ok);
    EXPECT_EQ(save(4).error(), "The text for " + doc + " did not arrive whole.");
    EXPECT_EQ(read_bytes(root / "doc.txt"), "fresh");

    // A window's staged texts go with its page; another window's stay.
    auto piece_in = [&](std::string const& window, std::string const& text) {
        Json args = path_args(doc);
        args.set("first", true);
        args.set("start", 0);
        args.set("text", text);
        return client.call("write_file_text_piece", args, window);
    };
    auto save_in = [&](std::string const& window, uint64_t bytes) {
        Json args = path_args(doc);
        args.set("bytes", bytes);
        return client.call("write_staged_file_text", args, window);
    };
    client.send_line(R"({"openWindow":"detached-1"})");
    EXPECT_TRUE(piece_in("detached-1", "from the closed window").ok);
    EXPECT_TRUE(piece_in("main", "kept").ok);
    client.send_line(R"({"closeWindow":"detached-1"})");
    // The window is opened again under its old label before the save, so the refusal below shows
    // that closing dropped the text and that the label alone does not bring it back.
    client.send_line(R"({"openWindow":"detached-1"})");
    // 22 is the exact length of the text staged in that window, so a wrong length cannot be the
    // reason for the refusal.
    EXPECT_EQ(save_in("detached-1", 22).error(), "The text for " + doc + " was not begun.");
    EXPECT_EQ(read_bytes(root / "doc.txt"), "fresh");
    EXPECT_TRUE(save_in("main", 4).ok);
    EXPECT_EQ(read_bytes(root / "doc.txt"), "kept");
    EXPECT_EQ(sorted_names(root.path), names);
    EXPECT_EQ(client.finish(), 0);
}

// With no new entry possible in the folder, a save cannot prepare a second file and rename it into
// place; it has to overwrite the existing one. The inode number, equal before and after, shows
// that it did.
TEST(SinglePathCommands, AFolderWhereNoNewFileCanBeMadeIsWrittenInPlace)
{
    TempFolder root;
    write_bytes(root / "locked/doc.txt", "old text that is long");
    ino_t const inode = inode_of(root / "locked/doc.txt");
    IpcClient client(isolated_environment(root));
    {
        LockedFolder locked(root.path / "locked");
        // Root passes permission checks, so for root the lock rests on the immutable flag alone.
        // Where the flag could not be set, new files would still be possible and the rest would
        // show nothing, so the test stops here.
        ASSERT_TRUE(::geteuid() != 0 || locked.immutable);
        // The shorter text comes first: 3 bytes over 21 show that the old end is cut off. The
        // longer one then shows that the file can grow again.
        for (std::string text : { "new", "new text, longer than the old text" }) {
            Json args = path_args(root / "locked/doc.txt");
            args.set("contents", text);
            auto reply = client.call("write_file_text", args);
            EXPECT_TRUE(reply.ok) << reply.error();
            EXPECT_EQ(read_bytes(root / "locked/doc.txt"), text);
        }
        Json args = path_args(root / "locked/new.txt");
        args.set("contents", "x");
        // A file that does not exist cannot be written in place, so this save has to fail. Only
        // the failure is checked, since the system's error depends on the lock: EACCES for a
        // missing permission, EPERM for an immutable folder.
        EXPECT_FALSE(client.call("write_file_text", args).ok);
    }
    EXPECT_EQ(inode_of(root / "locked/doc.txt"), inode);
    EXPECT_EQ(sorted_names(root.path / "locked"), std::vector<std::string> { "doc.txt" });
}

// While it lives, this process and the ones it starts may map no more than
// `bytes` of memory.
struct AddressSpaceLimit {
    struct rlimit previous {};
    explicit AddressSpaceLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_AS, &previous);
        struct rlimit small = previous;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can
        // raise the soft one again without special rights.
        small.rlim_cur = bytes;
        ::setrlimit(RLIMIT_AS, &small);
    }
    ~AddressSpaceLimit() { ::setrlimit(RLIMIT_AS, &previous); }
};

namespace {

Json piece_args(std::string const& path, uint64_t start, uint64_t max_bytes)
{
    Json args = path_args(path);
    args.set("start", Json(static_cast<unsigned long long>(start)));
    args.set("maxBytes", Json(static_cast<unsigned long long>(max_bytes)));
    return args;
}

}

// For each piece size, follows next from reply to reply and joins the texts. A piece must be valid
// UTF-8 by itself, no longer than asked, and begin where the joined text ends; together they must
// give the file back byte for byte.
TEST(SinglePathCommands, TextPiecesJoinToTheFileAndNeverSplitACharacter)
{
    TempFolder root;
    // Characters of one to four bytes (a four-byte one is a surrogate pair in
    // the page), a BOM and CR LF, so every piece length cuts somewhere inside one.
    std::string const text = "\xEF\xBB\xBF" "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\r\nb\xF0\x9F\x98\x80\xE2\x82\xAC\xC3\xA9z";
    write_bytes(root / "mixed.txt", text);
    write_bytes(root / "empty.txt", "");
    IpcClient client(isolated_environment(root));
    // Four bytes is the smallest size that can hold any character, so each piece can move forward.
    // The text has 26 bytes, so the last size, 27, has room for all of it. At size 4 a piece
    // starting at byte 4 can take the two bytes of é but not the three-byte character after it.
    for (uint64_t size = 4; size <= text.size() + 1; ++size) {
        std::string joined;
        uint64_t start = 0;
        // Ends the loop should next never become null. Each step is checked to move forward, so 26
        // bytes cannot need 100 pieces.
        for (int guard = 0; guard < 100; ++guard) {
            auto reply = client.call("read_file_text_piece", piece_args(root / "mixed.txt", start, size));
            ASSERT_TRUE(reply.ok) << size << " at " << start << ": " << reply.error();
            auto piece = reply.value.get("text")->as_string();
            EXPECT_LE(piece.size(), size);
            EXPECT_TRUE(is_valid_utf8(piece)) << size << " at " << start;
            // The fingerprint describes the whole file, not the piece, so its length is the same
            // in each reply.
            EXPECT_EQ(reply.value.get("fingerprint")->get("length")->dump(), std::to_string(text.size()));
            joined += piece;
            auto next = reply.value.get("next");
            if (next->is_null())
                break;
            ASSERT_GT(std::stoull(next->dump()), start);
            start = std::stoull(next->dump());
            // next counts bytes and not characters, so it must equal the size of what has been
            // joined so far.
            EXPECT_EQ(start, joined.size());
        }
        EXPECT_EQ(joined, text) << "pieces of " << size;
    }
    auto empty = client.call("read_file_text_piece", piece_args(root / "empty.txt", 0, 16));
    // The modification time cannot be known beforehand and is taken from the reply itself; the
    // rest is fixed. An empty file is complete after one empty piece, so next is null at once.
    EXPECT_EQ(empty.value.dump(), R"({"text":"","next":null,"fingerprint":{"length":0,"modifiedMs":)" + empty.value.get("fingerprint")->get("modifiedMs")->dump() + "}}");
    EXPECT_EQ(client.finish(), 0);
}

TEST(SinglePathCommands, TextPieceArgumentsAreChecked)
{
    ReadingTree tree;
    auto const& root = tree.root;
    // 'a' is byte 0, the euro sign fills bytes 1 to 3, and the file ends at 4. Starts at 2 and 3
    // therefore fall inside a character and 5 lies past the end, while 1 and 4 are accepted
    // further down.
    write_bytes(root / "euro.txt", "a\xE2\x82\xAC");
    IpcClient client(isolated_environment(root));
    // The upper bound is 64 MiB written out. One row asks for MAX_TEXT_PIECE_BYTES + 1, so a
    // change to that constant needs a change to this text as well.
    std::string const length_text = "The piece length must be from 4 to 67108864 bytes.";
    // zero-8191.bin is asked for 16 bytes from the start, all of them 'a'. It is still expected to
    // count as binary, so the check has to look at the file's first bytes and not just at the
    // piece.
    struct Row {
        std::string path;
        uint64_t start;
        uint64_t max_bytes;
        std::string error;
    } const rows[] = {
        { root / "euro.txt", 0, 3, length_text },
        { root / "euro.txt", 0, 0, length_text },
        { root / "euro.txt", 0, files::MAX_TEXT_PIECE_BYTES + 1, length_text },
        { root / "euro.txt", 5, 16, "The piece starts after the end of the file." },
        { root / "euro.txt", 2, 16, "The piece starts inside a character." },
        { root / "euro.txt", 3, 16, "The piece starts inside a character." },
        { root / "zero-8191.bin", 0, 16, "Binary files cannot be opened." },
        { root / "utf16.txt", 0, 4, "Binary files cannot be opened." },
        { root / "latin1.txt", 0, 16, "This file is not valid UTF-8 text." },
        { root / "missing", 0, 16, "Path is not a file." },
        { root / "folder", 0, 16, "Path is not a file." },
        { root / "fifo", 0, 16, "Path is not a file." },
        { "/dev/zero", 0, 16, "Path is not a file." },
    };
    for (auto const& row : rows) {
        auto reply = client.call("read_file_text_piece", piece_args(row.path, row.start, row.max_bytes));
        EXPECT_FALSE(reply.ok) << row.path << " " << row.start << " " << row.max_bytes;
        EXPECT_EQ(reply.error(), row.error) << row.path << " " << row.start << " " << row.max_bytes;
    }
    // A piece may start at the end (nothing left) and at a character after the first.
    EXPECT_EQ(client.call("read_file_text_piece", piece_args(root / "euro.txt", 4, 16)).value.get("text")->dump(), "\"\"");
    // Starts at byte 1, right after the 'a', so the piece is the euro sign alone.
    EXPECT_EQ(client.call("read_file_text_piece", piece_args(root / "euro.txt", 1, 16)).value.get("text")->as_string(), "\xE2\x82\xAC");
    // A file that ends inside a character is refused, not cut.
    write_bytes(root / "cut.txt", "ab" "\xE2\x82");
    // E2 82 opens a three-byte character that the file does not finish. Holding the two bytes
    // back, as for a character cut between pieces, would not help, because no later piece can
    // complete them.
    EXPECT_EQ(client.call("read_file_text_piece", piece_args(root / "cut.txt", 0, 16)).error(), "This file is not valid UTF-8 text.");
    // Arguments of the wrong kind are refused by the command table.
    Json negative = path_args(root / "euro.txt");
    negative.set("start", Json(-1));
    negative.set("maxBytes", Json(16u));
    EXPECT_FALSE(client.call("read_file_text_piece", negative).ok);
    EXPECT_EQ(client.finish(), 0);
}

// Reading the whole file would need three times the memory the program may map, so the expected
// answer and the short time both depend on deciding from the beginning of the file.
TEST(SinglePathCommands, BinaryIsToldFromTheFirstBytesAlone)
{
    TempFolder root;
    // 3 GiB without data: zero bytes from the start, and more than the
    // program may hold in memory.
    write_bytes(root / "sparse.img", "text, then nothing");
    // Growing the file adds a hole that reads as zero bytes. The text is 18 bytes long, so the
    // first zero byte has index 18, well within the first 8192 bytes.
    fs::resize_file(root.path / "sparse.img", 3ull << 30);
    auto client = [&] {
        // Resource limits pass to the processes started under them, so the program keeps the 1 GiB
        // cap. The test gets its own limit back when the lambda returns.
        AddressSpaceLimit limit(1ull << 30);
        return IpcClient(isolated_environment(root));
    }();
    auto started = std::chrono::steady_clock::now();
    auto reply = client.call("read_file_text", path_args(root / "sparse.img"));
    EXPECT_EQ(reply.error(), "Binary files cannot be opened.");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_EQ(client.finish(), 0);
}

// Repeats the failed save on a real file system without free space, for a file with one name, a
// hard-linked file and a new one. It then makes room and checks that the same saves work.
TEST(SinglePathCommands, AFullDiskLeavesTheOldTextWhole)
{
    TempFolder root;
    std::string disk = root / "disk";
    fs::create_directories(disk);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "mounting a small file system needs privileges this run does not have";
    // Declared right after the mount, so it runs on each later way out of the test, a failed
    // ASSERT included, and before root is destroyed. MNT_DETACH takes the mount out of the tree
    // even if something still uses it.
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount { disk };

    std::string const old_text(6000, 'o');
    write_bytes(disk + "/doc.txt", old_text);
    write_bytes(disk + "/shared.txt", old_text);
    ASSERT_EQ(::link((disk + "/shared.txt").c_str(), (disk + "/shared-twin.txt").c_str()), 0);
    // Fill what is left of the disk.
    {
        std::ofstream filler(disk + "/filler", std::ios::binary);
        std::string block(4096, 'f');
        // Writes blocks until one fails. The flush matters: without it a block could wait in the
        // stream's buffer, and the disk would not be known to be full.
        while (filler.write(block.data(), block.size()) && filler.flush()) { }
    }
    // Taken after the filling, so filler is part of the expected names.
    auto before = sorted_names(disk);

    IpcClient client(isolated_environment(root));
    auto write = [&](std::string const& name, std::string const& contents) {
        Json args = path_args(disk + "/" + name);
        args.set("contents", contents);
        return client.call("write_file_text", args);
    };
    // With pages of 4 KiB the old 6000 bytes take two pages and these 20000 take five, so even
    // overwriting in place would need three pages that the full disk does not have.
    std::string const new_text(20000, 'n');
    for (char const* name : { "doc.txt", "shared.txt", "new.txt" }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(write(name, new_text).error(), "No space left on device (os error 28)");
        // An empty file may still fit on a full disk, since only its data lacks room. The list
        // shows that new.txt did not stay behind as an empty entry.
        EXPECT_EQ(sorted_names(disk), before);
    }
    EXPECT_EQ(read_bytes(disk + "/doc.txt"), old_text);
    EXPECT_EQ(read_bytes(disk + "/shared-twin.txt"), old_text);

    // With room again, both forms save.
    fs::remove(disk + "/filler");
    EXPECT_TRUE(write("doc.txt", new_text).ok);
    EXPECT_TRUE(write("shared.txt", new_text).ok);
    EXPECT_EQ(read_bytes(disk + "/doc.txt"), new_text);
    // Read under the other name, so the successful save reached the shared file and did not give
    // shared.txt a file of its own.
    EXPECT_EQ(read_bytes(disk + "/shared-twin.txt"), new_text);
    EXPECT_EQ(client.finish(), 0);
}

TEST(SinglePathCommands, AFileThisUserDoesNotOwnKeepsItsOwner)
{
    // Root owns the file and lets everyone write it and its folder; the
    // program runs as another user, who cannot give a new file root's
    // ownership, so the file is written where it is.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to hand the program another user";
    TempFolder root;
    // The folder is opened to everyone below, so making a file beside doc.txt would work for the
    // other user too. What that user cannot do is give the new file to root.
    fs::create_directories(root.path / "shared");
    ::chmod(root.path.c_str(), 0755);
    ::chmod((root.path / "shared").c_str(), 0777);
    write_bytes(root / "shared/doc.txt", "root's old text");
    ::chmod((root / "shared/doc.txt").c_str(), 0666);
    ino_t const inode = inode_of(root / "shared/doc.txt");
    std::string wrapper = root / "as-nobody.sh";
    // setpriv switches user and group and drops the extra groups, and exec puts the program in the
    // shell's place, so the client talks to it directly. The path stands in single quotes and may
    // contain spaces, but not a single quote.
    write_bytes(wrapper, "#!/bin/sh\nexec setpriv --reuid=65534 --regid=65534 --clear-groups '" + IpcClient::executable() + "' \"$@\"\n");
    ::chmod(wrapper.c_str(), 0755);

    auto environment = isolated_environment(root);
    environment["HOME"] = "/nonexistent";
    auto client = [&] {
        // Read before the variable is changed, so Restore can put the real path back. The returned
        // client is built before Restore is destroyed, so the wrapper is in force for the whole
        // start of the program.
        std::string previous = IpcClient::executable();
        ::setenv("PAVIX_IPC", wrapper.c_str(), 1);
        struct Restore {
            std::string value;
            ~Restore() { ::setenv("PAVIX_IPC", value.c_str(), 1); }
        } restore { previous };
        return IpcClient(environment);
    }();
    Json args = path_args(root / "shared/doc.txt");
    args.set("contents", "nobody's new text");
    auto reply = client.call("write_file_text", args);
    EXPECT_TRUE(reply.ok) << reply.error();
    EXPECT_EQ(read_bytes(root / "shared/doc.txt"), "nobody's new text");
    struct stat after {};
    ::stat((root / "shared/doc.txt").c_str(), &after);
    // A save by replacement would have left a new inode owned by user 65534. Owner 0 and the old
    // inode show that the text went into the existing file.
    EXPECT_EQ(after.st_uid, 0u);
    EXPECT_EQ(after.st_ino, inode);
    EXPECT_EQ(sorted_names(root.path / "shared"), std::vector<std::string> { "doc.txt" });
}

// The system refuses to rename a file over a mount point, so the save has to write into the file
// that is mounted there. The text must then be readable from source.txt, the other name of the
// same file.
TEST(SinglePathCommands, AFileMountedOverAnotherIsWrittenInPlace)
{
    TempFolder root;
    write_bytes(root / "source.txt", "source old");
    write_bytes(root / "mounted.txt", "covered");
    if (::mount((root / "source.txt").c_str(), (root / "mounted.txt").c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "bind mounts need privileges this run does not have";
    // Destroyed before root, as locals go in reverse order, so mounted.txt is an ordinary file
    // again by the time the folder's turn comes.
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount { root / "mounted.txt" };

    IpcClient client(isolated_environment(root));
    Json args = path_args(root / "mounted.txt");
    args.set("contents", "written through the mount");
    auto reply = client.call("write_file_text", args);
    EXPECT_TRUE(reply.ok) << reply.error();
    EXPECT_EQ(read_bytes(root / "source.txt"), "written through the mount");
    // No helper file may remain from an attempt to replace the mounted file.
    EXPECT_EQ(sorted_names(root.path), (std::vector<std::string> { "home", "mounted.txt", "runtime", "source.txt" }));
}
