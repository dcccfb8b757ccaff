// The start-up window restore against the headless host, whose window
// operations are recorded.
#include "StateTestSupport.h"

#include <host/headless/HeadlessApp.h>
#include <shell/MainWindowRestore.h>

#include <cstdlib>

using namespace pavix;
using namespace pavix::state_testing;

namespace {

// Points this process's HOME and data folder into a temporary folder.
struct ScopedHome {
    // The temporary folder lives as long as this member, so a test keeps its ScopedHome in scope
    // while it restores and then reads the state file.
    StateHome home;
    ScopedHome()
    {
        ::setenv("HOME", home.home().c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home.root.path / "home/.local/share").c_str(), 1);
    }
};

// Runs one restore against a fresh app and returns its recorded operations as short texts. The
// state file has to be written before the call, because the restore takes its geometry from there.
std::vector<std::string> restore_and_record(bool with_main_window = true)
{
    std::vector<std::string> ops;
    // The callback holds a reference to `ops`, which is declared before `app` and therefore
    // outlives it.
    host::HeadlessApp app(host::Settings {}, {}, [&](std::string const& line) {
        auto parsed = json_parse(line).release_value();
        // A line without an "op" key is kept whole, so an unexpected record shows up in the
        // comparison and is not lost.
        std::string op = parsed.get("op") ? parsed.get("op")->as_string() : line;
        // Sizes and positions are appended to the name: width 1200 and height 800 give
        // "set_inner_size 1200x800", x -5 and y 40 give "set_outer_position -5,40". A line with a
        // width must also carry a height, and one with an x also a y, since the second value is
        // used unchecked.
        if (auto const* width = parsed.get("width"))
            op += " " + width->dump() + "x" + parsed.get("height")->dump();
        if (auto const* x = parsed.get("x"))
            op += " " + x->dump() + "," + parsed.get("y")->dump();
        ops.push_back(op);
    });
    if (!with_main_window)
        app.close_window("main");
    restore_main_window(app);
    return ops;
}

}

TEST(MainWindowRestore, AppliesTheStoredGeometryInOrder)
{
    using Ops = std::vector<std::string>;
    // A null `stored` means that no state file is written at all, which differs from the row with
    // broken JSON.
    struct Case {
        char const* stored;
        Ops ops;
    } const cases[] = {
        { nullptr, {} },
        { "{\"windowWidth\":", {} },
        { R"({"windowWidth":1200,"windowHeight":800})", { "set_inner_size 1200x800" } },
        { R"({"windowWidth":1200})", {} },
        { R"({"windowX":29999,"windowY":-29999})", { "set_outer_position 29999,-29999", "unminimize", "show", "set_focus" } },
        { R"({"windowX":10})", {} },
        { R"({"windowMaximized":true})", { "maximize" } },
        { R"({"windowMaximized":false})", {} },
        { R"({"windowWidth":900,"windowHeight":700,"windowX":-5,"windowY":40,"windowMaximized":true})",
            { "set_inner_size 900x700", "set_outer_position -5,40", "unminimize", "show", "set_focus", "maximize" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "no file");
        // Each row gets its own folder, so a file left by one row cannot reach the next.
        ScopedHome scoped;
        if (c.stored)
            write_bytes(scoped.home.state_file(), c.stored);
        EXPECT_EQ(restore_and_record(), c.ops);
        // Nothing is written back for a position in range or none.
        if (c.stored)
            EXPECT_EQ(read_bytes(scoped.home.state_file()), c.stored);
        else
            EXPECT_FALSE(fs::exists(scoped.home.state_file()));
    }
}

TEST(MainWindowRestore, APositionOutOfRangeIsCentredAndForgotten)
{
    // One coordinate is out of range in each row and the other is 5, so either alone must cause
    // centring. With 29999 and -29999 accepted in the test above, these values fix the limit on
    // both sides.
    for (char const* position : { R"("windowX":30000,"windowY":5)", R"("windowX":5,"windowY":-30000)" }) {
        SCOPED_TRACE(position);
        ScopedHome scoped;
        // A state file from before the session store, with tabs in it.
        write_bytes(scoped.home.state_file(),
            std::string(R"({"sessionTabs":[{"id":"t","text":"unsaved"}],"windowWidth":800,"windowHeight":600,)") + position
                + R"(,"windowMaximized":true,"workspacePath":"/w","sidebarWidth":200})");
        EXPECT_EQ(restore_and_record(), (std::vector<std::string> { "set_inner_size 800x600", "center", "unminimize", "show", "set_focus", "maximize" }));
        // The whole record is written back, not just the position: keys the old file lacked appear
        // with their defaults, while the tab's unsaved text, the size and the sidebar width stay.
        EXPECT_EQ(read_bytes(scoped.home.state_file()),
            with_newline(R"({"openPaths":[],"activePath":null,"sessionTabs":[{"id":"t","path":null,"title":"","text":"unsaved","savedText":"","lineEnding":"","savedLineEnding":"","encoding":"","savedEncoding":"","lightweightMode":false,"scrollTop":0.0,"scrollLeft":0.0,"selectionStart":0,"selectionEnd":0,"diskFingerprint":null}],"activeTabId":null,"windowWidth":800,"windowHeight":600,"windowX":null,"windowY":null,"windowMaximized":true,"workspacePath":"/w","sidebarWidth":200})"));
        // The next start does not centre again.
        EXPECT_EQ(restore_and_record(), (std::vector<std::string> { "set_inner_size 800x600", "maximize" }));
    }
}

TEST(MainWindowRestore, WithoutTheMainWindowNothingHappens)
{
    ScopedHome scoped;
    // An x of 40000 would be centred and rewritten if the window existed, so the unchanged file
    // shows that the restore stopped before that step.
    std::string stored = R"({"windowWidth":800,"windowHeight":600,"windowX":40000,"windowY":0,"windowMaximized":true})";
    write_bytes(scoped.home.state_file(), stored);
    EXPECT_TRUE(restore_and_record(false).empty());
    EXPECT_EQ(read_bytes(scoped.home.state_file()), stored);
}
