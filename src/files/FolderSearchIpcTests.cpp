// The folder listing, the directory search and the save dialog through the
// real pavix-ipc, on fixture trees in temporary folders.
#include "FilesTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <sys/mount.h>
#include <thread>

using namespace pavix;
using namespace pavix::files::testing;
using pavix::testing::IpcClient;
using Clock = std::chrono::steady_clock;

namespace {

Json listing_args(std::string const& path, bool show_ignored)
{
    Json args = path_args(path);
    args.set("showIgnored", show_ignored);
    return args;
}

// The caller picks the identifier because it decides whether the search runs: one below the
// window's counter is answered as cancelled.
Json search_args(std::string const& path, std::string const& query, uint64_t request_id, bool show_ignored = false)
{
    Json args = path_args(path);
    args.set("query", query);
    args.set("showIgnored", show_ignored);
    args.set("requestId", Json(static_cast<unsigned long long>(request_id)));
    return args;
}

// "name:isDirectory:hasChildren" of each record, with the path checked
// against the folder it was listed or searched from.
std::vector<std::string> summary(Json const& records, std::string const& base)
{
    std::vector<std::string> out;
    for (auto const& record : records.as_array()) {
        auto const& path = record.get("path")->as_string();
        // rfind at position 0 is a prefix test: with base "/t/tree", "/t/tree/src/lib.rs" becomes
        // "src/lib.rs". A path outside the base is marked, so the comparison fails visibly instead
        // of cutting the wrong text.
        std::string relative = path.rfind(base + "/", 0) == 0 ? path.substr(base.size() + 1) : "(outside) " + path;
        // A folder with visible children reads "mains dir +", an empty one "empty dir", and a file
        // is just its relative path.
        out.push_back(relative + (record.get("isDirectory")->as_bool() ? " dir" : "") + (record.get("hasChildren")->as_bool() ? " +" : ""));
    }
    return out;
}

using Names = std::vector<std::string>;

}

TEST(DirectoryChildren, OrderHiddenFoldersAndChildren)
{
    TempFolder root;
    std::string dir = root / "tree";
    // "inner/node_modules" is a file, so it still counts as a visible child, while "only-ignored"
    // holds nothing but ignored folders. The two Greek names test lower-casing of a final sigma:
    // the capital one must become CF 82 at its end, a prefix of the other name, and so sort first.
    // With CF 83 it would sort second.
    for (auto const* file : { "alpha", "A.txt", "a.txt~", "b.txt", "zed.txt", "\xC3\x89mile.txt", "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3",
             "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82" "a", ".hidden-file", "Zeta/inside.txt", "inner/node_modules", "node_modules/x.js",
             ".GIT/config", "only-ignored/build/x", "only-ignored/.Venv/y" })
        write_bytes(dir + "/" + file, "x");
    for (auto const* folder : { "node_modules_extra", "empty", "with-broken" })
        fs::create_directories(dir + "/" + folder);
    // A broken link still counts as a child, since the look for children reads names and stats
    // only those that are on the ignored list.
    fs::create_symlink(root / "nowhere", dir + "/with-broken/broken");
    // At the listed level each entry is read with stat, which fails here, so this link appears in
    // neither expected list.
    fs::create_symlink(root / "nowhere", dir + "/broken-link");
    fs::create_symlink(dir + "/Zeta", dir + "/link-to-folder");
    fs::create_symlink(dir + "/alpha", dir + "/link-to-file");

    IpcClient client(isolated_environment(root));
    auto hidden = client.call("directory_children", listing_args(dir, false));
    ASSERT_TRUE(hidden.ok) << hidden.error();
    // Order is by the bytes of the lower-cased name: "." (2E) sorts before letters, which puts
    // "a.txt~" before "alpha", and every non-ASCII name comes after "zed.txt".
    Names const files = { ".hidden-file", "A.txt", "a.txt~", "alpha", "b.txt", "link-to-file", "zed.txt", "\xC3\x89mile.txt",
        "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82" "a" };
    Names expected = { "empty dir", "inner dir +", "link-to-folder dir +", "node_modules_extra dir", "only-ignored dir",
        "with-broken dir +", "Zeta dir +" };
    expected.insert(expected.end(), files.begin(), files.end());
    EXPECT_EQ(summary(hidden.value, dir), expected);

    // The trailing slash must not be doubled when names are joined on, or the paths would no
    // longer match those expected under `dir`.
    auto shown = client.call("directory_children", listing_args(dir + "/", true));
    ASSERT_TRUE(shown.ok) << shown.error();
    // Besides the two extra folders, "only-ignored" now gains its "+", because the same flag
    // governs the look for children.
    expected = { ".GIT dir +", "empty dir", "inner dir +", "link-to-folder dir +", "node_modules dir +", "node_modules_extra dir",
        "only-ignored dir +", "with-broken dir +", "Zeta dir +" };
    expected.insert(expected.end(), files.begin(), files.end());
    EXPECT_EQ(summary(shown.value, dir), expected);
    EXPECT_EQ(shown.value.as_array()[0].dump(),
        R"({"path":")" + dir + R"(/.GIT","name":".GIT","isDirectory":true,"hasChildren":true})");

    auto empty = client.call("directory_children", listing_args(dir + "/empty", false));
    EXPECT_EQ(empty.value.dump(), "[]");
    // A regular file, a missing entry and a link to nothing all fail the same folder test, so they
    // share one error text.
    for (auto const& bad : { dir + "/alpha", dir + "/missing", dir + "/broken-link" }) {
        auto reply = client.call("directory_children", listing_args(bad, false));
        EXPECT_EQ(reply.error(), "Path is not a directory.") << bad;
    }
    EXPECT_EQ(client.finish(), 0);
}

namespace {

// A tree with matches for "main" in plain, ignored and linked places. `root` has to stay declared
// before `dir`, which is built from it. "tree-link" lies beside the tree, so it serves only as a
// starting folder and is not met while walking `dir`.
struct SearchTree {
    TempFolder root;
    std::string dir;
    SearchTree()
        : dir(root / "tree")
    {
        // Two spellings of node_modules live side by side, which needs a case-sensitive file
        // system. "mains/.keep" is there to give "mains" a child.
        for (auto const* file : { "main.rs", "src/lib.rs", "src/main_window.cpp", "docs/README.md", "mains/.keep",
                 "node_modules/main.js", "NODE_MODULES/domain.txt" })
            write_bytes(dir + "/" + file, "x");
        write_bytes(root / "outside/main.txt", "x");
        fs::create_symlink(root / "outside", dir + "/link-out");
        fs::create_symlink(dir + "/main.rs", dir + "/link-main");
        fs::create_symlink(dir, root / "tree-link");
    }
};

}

TEST(DirectorySearch, RankedFilesThenFolders)
{
    SearchTree tree;
    auto const& dir = tree.dir;
    IpcClient client(isolated_environment(tree.root));
    // Each search takes a higher identifier than the one before, so none of them is refused as
    // overtaken.
    uint64_t id = 0;
    auto search = [&](std::string const& path, std::string const& query, bool show_ignored = false) {
        return client.call("search_directory_entries", search_args(path, query, ++id, show_ignored));
    };

    // Links are never hits nor entered; ignored folders are skipped whatever
    // their case; a folder that scores higher still comes after the files.
    auto found = search(dir, "main");
    ASSERT_TRUE(found.ok) << found.error();
    EXPECT_EQ(summary(found.value, dir), (Names { "main.rs", "src/main_window.cpp", "mains dir +" }));
    EXPECT_EQ(found.value.as_array()[0].dump(),
        R"({"path":")" + dir + R"(/main.rs","name":"main.rs","isDirectory":false,"hasChildren":false})");

    // White space anywhere in the query is dropped; case does not matter.
    auto spaced = search(dir, " M\tA i\u3000N ");
    // The query comes down to "MAiN". Comparing the dumps checks the order and every field, not
    // only the names.
    EXPECT_EQ(spaced.value.dump(), found.value.dump());

    auto with_ignored = search(dir, "main", true);
    EXPECT_EQ(summary(with_ignored.value, dir),
        (Names { "node_modules/main.js", "main.rs", "src/main_window.cpp", "NODE_MODULES/domain.txt", "mains dir +" }));

    // The search folder may be a link; paths keep the form it was given in.
    std::string via_link = tree.root / "tree-link";
    auto linked = search(via_link, "lib");
    // Had the link been resolved, the record would lie under "tree" and read "(outside)" here.
    EXPECT_EQ(summary(linked.value, via_link), (Names { "src/lib.rs" }));

    // A query of nothing but white space is empty once stripped and gives an empty list, not an
    // error and not every entry.
    EXPECT_EQ(search(dir, " \t\u3000").value.dump(), "[]");
    struct Refused {
        std::string path;
        std::string query;
    } const refused[] = {
        { dir + "/main.rs", "main" },
        { dir + "/missing", "main" },
        { dir + "/missing", "  " },
    };
    // The last row shows the order of the checks: a missing folder is reported even when the query
    // is blank.
    for (auto const& row : refused)
        EXPECT_EQ(search(row.path, row.query).error(), "Path is not a directory.") << row.path;
    EXPECT_EQ(client.finish(), 0);
}

// A folder mounted again inside itself is a hit but is entered only once, so
// the walk ends.
TEST(DirectorySearch, EntersEachFolderOnce)
{
    TempFolder root;
    std::string dir = root / "tree";
    write_bytes(dir + "/x/file-loop.txt", "");
    fs::create_directories(dir + "/x/loop");
    // A bind mount is a real folder and not a link, so the rule that skips links does not stop the
    // walk here.
    if (::mount(dir.c_str(), (dir + "/x/loop").c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "bind mounts need privileges this run does not have";
    // Declared after `root` so that it is destroyed first: the mount must be gone before the
    // temporary folder is removed, or the removal would go through it into the tree. MNT_DETACH
    // detaches the mount even while it is in use.
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount { dir + "/x/loop" };

    IpcClient client(isolated_environment(root));
    auto reply = client.call("search_directory_entries", search_args(dir, "loop", 1));
    ASSERT_TRUE(reply.ok) << reply.error();
    // Entering the mount would add "x/loop/x/file-loop.txt" as a further hit.
    EXPECT_EQ(summary(reply.value, dir), (Names { "x/file-loop.txt", "x/loop dir +" }));
    EXPECT_EQ(client.finish(), 0);
}

TEST(DirectorySearch, KeepsTheBestThreeHundredOfEachKind)
{
    TempFolder root;
    std::string dir = root / "many";
    fs::create_directories(dir);
    // Ten more files and ten more folders than the limit of 300. The names begin with a slash, so
    // they are appended straight to the folder's path.
    for (int i = 0; i < 310; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/f%03d.txt", i);
        write_bytes(dir + name, "");
        std::snprintf(name, sizeof name, "/f%03d", i);
        fs::create_directories(dir + "/folders" + name);
    }
    // Scores higher than every f-name: kept whatever the listing order.
    write_bytes(dir + "/deep/er/f", "");

    IpcClient client(isolated_environment(root));
    auto reply = client.call("search_directory_entries", search_args(dir, "f", 1));
    ASSERT_TRUE(reply.ok) << reply.error();
    // The best match takes one of the 300 file places, leaving 299 for f000.txt to f298.txt;
    // f299.txt to f309.txt fall out.
    Names expected = { "deep/er/f" };
    for (int i = 0; i < 299; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%03d.txt", i);
        expected.push_back(name);
    }
    // Folders have 300 places of their own, so the reply holds 600 records and f300 to f309 are
    // dropped. The parent "folders" also starts with f but is not expected among them.
    for (int i = 0; i < 300; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "folders/f%03d dir", i);
        expected.push_back(name);
    }
    EXPECT_EQ(summary(reply.value, dir), expected);
    EXPECT_EQ(client.finish(), 0);
}

TEST(DirectorySearch, RequestCountersPerWindow)
{
    SearchTree tree;
    auto const& dir = tree.dir;
    IpcClient client(isolated_environment(tree.root));
    auto search = [&](std::string const& path, uint64_t request_id, std::string const& window) {
        return client.call("search_directory_entries", search_args(path, "lib", request_id), window);
    };
    auto cancel = [&](uint64_t request_id, std::string const& window) {
        Json args = Json::object();
        args.set("requestId", Json(static_cast<unsigned long long>(request_id)));
        return client.call("cancel_directory_search", args, window);
    };
    std::string const cancelled = "DIRECTORY_SEARCH_CANCELLED";

    // A new window's counter starts at 0, so request 0 runs.
    EXPECT_TRUE(search(dir, 0, "main").ok);
    // Raises the counter of "main" to 7 with no search running; identifiers 5 and 6 are then too
    // low.
    EXPECT_TRUE(cancel(7, "main").ok);
    // Overtaken before it starts: refused before the path is looked at.
    EXPECT_EQ(search(dir + "/missing", 5, "main").error(), cancelled);
    EXPECT_EQ(search(dir, 6, "main").error(), cancelled);
    // A lower cancel changes nothing; the equal identifier runs.
    EXPECT_TRUE(cancel(3, "main").ok);
    EXPECT_TRUE(search(dir, 7, "main").ok);
    // Other windows keep their own counters, also after a window closed.
    EXPECT_TRUE(search(dir, 1, "detached-1").ok);
    client.send_line(R"({"closeWindow":"detached-1"})");
    client.send_line(R"({"openWindow":"detached-1"})");
    // The earlier search left this window's counter at 1. Had reopening reset it, request 0 would
    // run, as it did in "main" above.
    EXPECT_EQ(search(dir, 0, "detached-1").error(), cancelled);
    EXPECT_EQ(client.finish(), 0);
}

namespace {

// 100 folders of 1,000 empty files each.
void make_large_tree(std::string const& dir)
{
    // Plain open calls create the 100,000 files, without the folder check and stream that
    // write_bytes would add for each.
    for (int folder = 0; folder < 100; ++folder) {
        std::string sub = dir + "/folder-" + std::to_string(folder);
        fs::create_directories(sub);
        for (int file = 0; file < 1000; ++file) {
            std::string path = sub + "/entry-" + std::to_string(file) + ".txt";
            int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            // A failed assertion returns from this helper only; the calling test goes on with
            // whatever was created.
            ASSERT_GE(fd, 0);
            ::close(fd);
        }
    }
}

}

TEST(DirectorySearch, NewerRequestsEndRunningSearchesQuickly)
{
    TempFolder root;
    std::string dir = root / "large";
    make_large_tree(dir);
    IpcClient client(isolated_environment(root));
    std::string const cancelled = "DIRECTORY_SEARCH_CANCELLED";

    // The undisturbed search gives the reference reply for the other window below. Its time is
    // printed but not checked.
    auto started = Clock::now();
    auto full = client.call("search_directory_entries", search_args(dir, "entry", 1));
    auto full_time = Clock::now() - started;
    ASSERT_TRUE(full.ok) << full.error();
    // Every one of the 100,000 file names matches, so the reply is cut to the limit for files.
    EXPECT_EQ(full.value.as_array().size(), 300u);

    // A search of another window runs through while those of "main" are
    // replaced; inline commands are answered meanwhile.
    auto other = client.send("search_directory_entries", search_args(dir, "entry", 1), "detached-1");
    // Lets the pool's idle thread take that search before the next arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto first = client.send("search_directory_entries", search_args(dir, "entry", 2));
    // path_kind has to be answered although searches were sent before it.
    auto inline_call = client.send("path_kind", path_args(dir));
    EXPECT_EQ(client.wait_reply(inline_call).value.dump(), "\"directory\"");
    // Gives the search time to start, so that the next request interrupts a running walk and not a
    // waiting one.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));

    // The clock is read before sending, so the measured time covers the request's way in as well
    // as the walk's stop.
    auto replaced_at = Clock::now();
    auto second = client.send("search_directory_entries", search_args(dir, "entry", 3));
    EXPECT_EQ(client.wait_reply(first).error(), cancelled);
    auto replaced_after = Clock::now() - replaced_at;

    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto cancelled_at = Clock::now();
    Json cancel_args = Json::object();
    // The running search has identifier 3, and an equal identifier may run, so only 4 or more ends
    // it.
    cancel_args.set("requestId", 4);
    client.send("cancel_directory_search", cancel_args);
    EXPECT_EQ(client.wait_reply(second).error(), cancelled);
    auto cancelled_after = Clock::now() - cancelled_at;

    auto other_reply = client.wait_reply(other);
    ASSERT_TRUE(other_reply.ok) << other_reply.error();
    // Identifiers 2, 3 and 4 of "main" left this window alone although its own was 1, and the same
    // query gives the same reply as before.
    EXPECT_EQ(other_reply.value.dump(), full.value.dump());

    using std::chrono::milliseconds;
    auto ms = [](auto duration) { return std::chrono::duration_cast<milliseconds>(duration).count(); };
    std::printf("full search %lld ms; replaced after %lld ms; cancelled after %lld ms\n", static_cast<long long>(ms(full_time)),
        static_cast<long long>(ms(replaced_after)), static_cast<long long>(ms(cancelled_after)));
    EXPECT_LT(ms(replaced_after), 50);
    EXPECT_LT(ms(cancelled_after), 50);
    EXPECT_EQ(client.finish(), 0);
}

TEST(ChooseSavePath, ScriptedDialogAnswers)
{
    TempFolder root;
    // One answer per dialog, in order: a path, then null for a dialog closed without a choice.
    write_bytes(root / "script.json", R"({"save":["/chosen/out.md",null]})");
    IpcClient client(isolated_environment(root, { { "PAVIX_DIALOG_SCRIPT", root / "script.json" } }));
    client.send_line(R"({"openWindow":"detached-3"})");

    Json args = Json::object();
    // The path is split as text into a proposed name and a folder, so neither has to exist.
    args.set("defaultPath", "/docs/notes/todo.md");
    auto chosen = client.call("choose_save_path", args);
    EXPECT_EQ(chosen.value.dump(), "\"/chosen/out.md\"");
    args = Json::object();
    // A bare name has the empty path as its parent, which is not passed on: the dialog request
    // shows a null folder.
    args.set("defaultPath", "untitled.txt");
    auto cancelled = client.call("choose_save_path", args, "detached-3");
    // Dismissing the dialog is a successful reply holding null, not an error.
    ASSERT_TRUE(cancelled.ok) << cancelled.error();
    EXPECT_TRUE(cancelled.value.is_null());

    std::vector<std::string> requests;
    for (auto const& line : client.other_lines())
        if (line.get("dialog"))
            requests.push_back(line.get("request")->dump());
    std::string filters = R"("filters":[{"name":"Text","extensions":["txt","md","log"]}])";
    EXPECT_EQ(requests,
        (Names { R"({"window":"main","proposedName":"todo.md","folder":"/docs/notes",)" + filters + "}",
            R"({"window":"detached-3","proposedName":"untitled.txt","folder":null,)" + filters + "}" }));
    EXPECT_EQ(client.finish(), 0);
}

TEST(DirectoryChildren, NamesThatAreNotUtf8AreLeftOutOfListingsAndSearch)
{
    // A name with byte FF and one with U+FFFD in its place would read alike;
    // only the one whose name is text is listed or found, so acting on a
    // listed path always reaches the file that was listed.
    TempFolder root;
    std::string dir = root / "tree";
    // EF BF BD is valid UTF-8 for U+FFFD, so this name passes the test that the byte FF fails.
    std::string const text_name = "a\xEF\xBF\xBD.txt";
    std::string const byte_name = "a\xFF.txt";
    write_bytes(dir + "/" + text_name, "text name");
    write_bytes(dir + "/" + byte_name, "byte name");
    // The literal is split because "a" is a hex digit and would be read as part of the escape.
    write_bytes(dir + "/bytes-only/\xFE" "a", "x");
    // The folder's own name is not UTF-8, so it is not entered and the matching file inside stays
    // unfound.
    write_bytes(dir + "/d\xFE/inside-a.txt", "x");

    IpcClient client(isolated_environment(root));
    auto listed = client.call("directory_children", listing_args(dir, false));
    ASSERT_TRUE(listed.ok) << listed.error();
    // "bytes-only" has no "+" because the look for children skips such names too. Folders come
    // first, so the text name is record 1, which the deletion below uses.
    EXPECT_EQ(summary(listed.value, dir), (Names { "bytes-only dir", text_name }));
    auto found = client.call("search_directory_entries", search_args(dir, "a", 1));
    ASSERT_TRUE(found.ok) << found.error();
    EXPECT_EQ(summary(found.value, dir), (Names { text_name }));

    // Deleting the listed entry removes that file and no other.
    auto deleted = client.call("delete_path", path_args(listed.value.as_array()[1].get("path")->as_string()));
    EXPECT_TRUE(deleted.ok) << deleted.error();
    EXPECT_FALSE(fs::exists(dir + "/" + text_name));
    EXPECT_EQ(read_bytes(dir + "/" + byte_name), "byte name");
    EXPECT_EQ(client.finish(), 0);
}
