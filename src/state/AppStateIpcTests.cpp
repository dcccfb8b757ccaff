// The state folders, editor-state.json, the window geometry and the
// workspace, through pavix-ipc.
#include "StateTestSupport.h"

using namespace pavix;
using namespace pavix::state_testing;

namespace {

// The reply when nothing is stored: empty lists, and null for the other fields. It is compared as
// text, so the order of the keys counts too.
std::string const EMPTY_STATE = R"({"openPaths":[],"activePath":null,"sessionTabs":[],"activeTabId":null,"windowWidth":null,"windowHeight":null,"windowX":null,"windowY":null,"windowMaximized":null,"workspacePath":null,"sidebarWidth":null})";

// The coordinates are wider here than the command's i32, so a test can send a value it has to
// refuse, such as 2147483648.
Json geometry(uint32_t width, uint32_t height, long long x, long long y, bool maximized)
{
    Json args = Json::object();
    args.set("width", width);
    args.set("height", height);
    args.set("x", x);
    args.set("y", y);
    args.set("maximized", maximized);
    return args;
}

// The path is a Json value, so a caller can pass null for no workspace as well as a path.
Json workspace(Json path, uint32_t width)
{
    Json args = Json::object();
    args.set("workspacePath", std::move(path));
    args.set("sidebarWidth", width);
    return args;
}

// The stored window and workspace fields, compactly.
std::string stored_fields(StateHome const& home)
{
    // Reads the file itself rather than the command's reply, so the tests see what was written.
    // The values are dumped as JSON, which is why a path appears in quotes and a field without a
    // value as null.
    auto state = json_parse(read_bytes(home.state_file())).release_value();
    std::string out;
    for (char const* key : { "windowWidth", "windowHeight", "windowX", "windowY", "windowMaximized", "workspacePath", "sidebarWidth" })
        out += std::string(out.empty() ? "" : " ") + state.get(key)->dump();
    return out;
}

}

// Sends the data folder away from the home folder, so the test can tell which folders follow
// XDG_DATA_HOME.
TEST(AppStateIpc, FirstRunCreatesTheFoldersAndNothingElse)
{
    StateHome home;
    auto client = home.client({ { "XDG_DATA_HOME", (home.root.path / "elsewhere").string() } });
    EXPECT_EQ(ok(client, "saved_app_state").dump(), EMPTY_STATE);
    fs::path data = home.root.path / "elsewhere/com.pavix.desktop";
    // The exact listing also shows that reading the state writes no state file.
    EXPECT_EQ(entry_names(data), std::vector<std::string> { "editor-session" });
    EXPECT_EQ(entry_names(data / "editor-session"), std::vector<std::string> { "tabs" });
    EXPECT_EQ(mode_of(data), 0700u);
    EXPECT_EQ(mode_of(data / "editor-session/tabs"), 0700u);

    // The shared folder stays in the home folder.
    EXPECT_TRUE(ok(client, "read_shared_editor_settings", json(R"({"sourceChannel":"web"})")).is_null());
    // The read answers null, yet it has made the shared folder.
    EXPECT_EQ(mode_of(home.shared()), 0700u);

    // A tabs folder removed while running is made again.
    fs::remove_all(data / "editor-session");
    ok(client, "saved_app_state");
    EXPECT_TRUE(fs::is_directory(data / "editor-session/tabs"));
}

// The steps share one home and run in order, so an expectation can rest on earlier rows. The 0 0
// stored by the second row is what the maximized row and the three out-of-range rows still show;
// moving a row changes what later ones must expect.
TEST(AppStateIpc, WindowGeometryKeepsItsBounds)
{
    StateHome home;
    auto client = home.client();
    struct Step {
        Json args;
        std::string stored;
    } const steps[] = {
        { geometry(1200, 800, 100, 50, false), "1200 800 100 50 false null null" },
        { geometry(300, 200, 0, 0, false), "640 420 0 0 false null null" },
        // Maximized: only the flag changes.
        { geometry(1900, 1000, -8, -8, true), "640 420 0 0 true null null" },
        // A position out of range keeps the stored one; the size is taken.
        { geometry(800, 600, 30000, 5, false), "800 600 0 0 false null null" },
        { geometry(801, 601, 5, -30000, false), "801 601 0 0 false null null" },
        { geometry(802, 602, INT32_MIN, 5, false), "802 602 0 0 false null null" },
        { geometry(803, 603, -29999, 29999, false), "803 603 -29999 29999 false null null" },
    };
    for (auto const& step : steps) {
        SCOPED_TRACE(step.args.dump());
        EXPECT_TRUE(ok(client, "save_window_geometry", step.args).is_null());
        EXPECT_EQ(stored_fields(home), step.stored);
    }
    std::string text = read_bytes(home.state_file());
    // Comparing the whole text pins the key order and shows that fields this command does not set
    // are written as well.
    EXPECT_EQ(text, with_newline(R"({"openPaths":[],"activePath":null,"sessionTabs":[],"activeTabId":null,"windowWidth":803,"windowHeight":603,"windowX":-29999,"windowY":29999,"windowMaximized":false,"workspacePath":null,"sidebarWidth":null})"));
    EXPECT_EQ(mode_of(home.state_file()), 0600u);
    // The reply and the file hold the same bytes, but for the line feed.
    EXPECT_EQ(ok(client, "saved_app_state").dump() + "\n", text);

    // 2147483648 is one more than an i32 can hold, so the call fails on its arguments. The small
    // width and height play no part, since such sizes are raised rather than refused.
    auto bad = client.call("save_window_geometry", geometry(1, 2, 2147483648LL, 4, false));
    EXPECT_EQ(bad.error(), "invalid args `x` for command `save_window_geometry`: invalid value: integer `2147483648`, expected i32");
}

// Rows with a folder alternate with rows without one, so a cleared path is seen to replace a
// stored one. The widths try both bounds: 0 becomes 180 and 10000 becomes 520, while 181, 300, 519
// and 520 stay as sent.
TEST(AppStateIpc, WorkspaceIsAnExistingFolderAndTheSidebarIsClamped)
{
    StateHome home;
    fs::create_directories(home.root.path / "project");
    write_bytes(home.root / "notes.txt", "x");
    auto client = home.client();
    // The slash at the end shows that the path is stored as it was sent, not tidied.
    std::string folder = (home.root.path / "project").string() + "/";
    struct Step {
        Json args;
        std::string stored;
    } const steps[] = {
        { workspace(Json(folder), 0), "null null null null null " + json_quote(folder) + " 180" },
        { workspace(Json(home.root / "notes.txt"), 10000), "null null null null null null 520" },
        { workspace(Json(folder), 300), "null null null null null " + json_quote(folder) + " 300" },
        { workspace(Json(home.root / "missing"), 181), "null null null null null null 181" },
        { workspace(Json(folder), 519), "null null null null null " + json_quote(folder) + " 519" },
        { workspace(Json(), 520), "null null null null null null 520" },
    };
    for (auto const& step : steps) {
        SCOPED_TRACE(step.args.dump());
        EXPECT_TRUE(ok(client, "save_workspace_state", step.args).is_null());
        EXPECT_EQ(stored_fields(home), step.stored);
    }
    // Geometry and workspace saves keep each other's fields.
    ok(client, "save_window_geometry", geometry(700, 500, 1, 2, false));
    // The 520 is left from the last workspace step, and the window fields were null until this
    // save.
    EXPECT_EQ(stored_fields(home), "700 500 1 2 false null 520");
}

TEST(AppStateIpc, UnreadableStateCountsAsNothingStored)
{
    StateHome home;
    auto client = home.client();
    // In order: an object cut short, a fraction where a whole number belongs, a repeated key, a
    // tab that is not an object, and a byte order mark before the object. One bad part voids the
    // whole record: the fourth text's width of 900 is not kept.
    for (std::string text : { "{\"windowWidth\":800,", "{\"windowWidth\":800.0}", "{\"windowWidth\":900,\"windowWidth\":900}",
             "{\"sessionTabs\":[5],\"windowWidth\":900}", "\xef\xbb\xbf{}" }) {
        SCOPED_TRACE(text);
        write_bytes(home.state_file(), text);
        EXPECT_EQ(ok(client, "saved_app_state").dump(), EMPTY_STATE);
        // A save over such a file starts from the empty record and replaces the text, so nothing
        // of the old content is left.
        ok(client, "save_workspace_state", workspace(Json(), 200));
        EXPECT_EQ(stored_fields(home), "null null null null null null 200");
    }
}

// Saving checks only that manifest.json exists, so a geometry save drops the tab from the state
// file although it sets window fields alone. The width goes from 1000 to 900 and the sidebar's 250
// is carried over.
TEST(AppStateIpc, StateFileDropsItsTabsOnceTheSessionHasAManifest)
{
    StateHome home;
    // A manifest that cannot even be read still counts as the store's.
    write_bytes(home.state_file(), R"({"sessionTabs":[{"id":"t","text":"kept elsewhere"}],"windowWidth":1000,"sidebarWidth":250})");
    write_bytes(home.manifest(), "not json");
    auto client = home.client();
    ok(client, "save_window_geometry", geometry(900, 700, 3, 4, false));
    auto state = json_parse(read_bytes(home.state_file())).release_value();
    EXPECT_EQ(state.get("sessionTabs")->dump(), "[]");
    EXPECT_EQ(stored_fields(home), "900 700 3 4 false null 250");
}

// Opening a FIFO for reading normally waits for a writer, and nothing writes here, so a plain open
// would hang the command. The replies are awaited for three seconds at most, which turns a hang
// into a failure.
TEST(AppStateIpc, AFifoInPlaceOfAStateFileNeverBlocks)
{
    // Each case puts a FIFO where a state file belongs; every command that
    // reads it answers at once, as if nothing readable were stored.
    struct Case {
        char const* name;
        // A function rather than a path, because the loop makes a new home for each case and the
        // path is not known when the table is built.
        std::function<fs::path(StateHome const&)> place;
        char const* command;
        Json args;
        std::string answer;
    };
    Json settings = Json::object();
    settings.set("sourceChannel", "web");
    std::vector<Case> cases {
        { "state file", [](StateHome const& home) { return home.state_file(); }, "saved_app_state", Json::object(), EMPTY_STATE },
        { "manifest", [](StateHome const& home) { return home.manifest(); }, "saved_app_state", Json::object(), EMPTY_STATE },
        { "shared settings", [](StateHome const& home) { return home.shared() / "shared-settings-web-v1.json"; }, "read_shared_editor_settings",
            settings, "null" },
        { "legacy settings", [](StateHome const& home) { return home.shared() / "shared-settings-v1.json"; }, "read_shared_editor_settings",
            settings, "null" },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        StateHome home;
        fs::path fifo = row.place(home);
        // mkfifo makes no folders, so the parent has to exist first. The FIFO is in place before
        // the client is started.
        fs::create_directories(fifo.parent_path());
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        auto client = home.client();
        auto reply = client.wait_reply(client.send(row.command, row.args), std::chrono::seconds(3));
        EXPECT_TRUE(reply.ok) << reply.error();
        EXPECT_EQ(reply.value.dump(), row.answer);
    }

    // A session save over a FIFO manifest is refused with a clear text and
    // leaves the FIFO where it is.
    StateHome home;
    fs::create_directories(home.session());
    ASSERT_EQ(::mkfifo(home.manifest().c_str(), 0600), 0);
    auto client = home.client();
    Json args = json(R"({"paths":[],"activePath":null,"tabs":[],"tabOrder":[],"activeTabId":null})");
    auto reply = client.wait_reply(client.send("save_open_file_session", args), std::chrono::seconds(3));
    EXPECT_EQ(reply.error(), "State file is not a regular file.");
    // A rename would put a regular file over a FIFO without complaint, so the error text alone
    // would not prove that the entry was left alone.
    EXPECT_TRUE(fs::is_fifo(home.manifest()));
}
