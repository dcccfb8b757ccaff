// How long a session save holds the main thread: from the page's JSON text
// of the arguments through decoding to the handler's answer, for many small
// tabs and for one large tab. Each figure is printed as a ratio against
// writing and flushing the same number of bytes with dd conv=fsync.

#include "../BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace pavix;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using bench::dd_seconds;
using bench::median;

namespace {

// Odd, so the median is the third of five sorted times.
constexpr int ROUNDS = 5;

// The first line makes each tab's text differ from its neighbours' and from the round before. The
// loop overshoots and resize cuts the text to exactly `bytes`; as it is plain ASCII, the cut
// cannot split a character.
std::string tab_text(size_t bytes, int round, size_t index)
{
    std::string text = "round " + std::to_string(round) + " tab " + std::to_string(index) + "\n";
    std::string line = "    let value = compute(index, \"text\");\n";
    while (text.size() < bytes)
        text += line;
    text.resize(bytes);
    return text;
}

// Builds the arguments as JSON text, since decoding them is part of what main() times. The tabs
// have text but an empty savedText, so each differs from its saved state.
std::string session_arguments(size_t tabs, size_t bytes_per_tab, int round)
{
    Json list = Json::array();
    Json order = Json::array();
    for (size_t i = 0; i < tabs; ++i) {
        std::string id = "tab-" + std::to_string(i);
        Json tab = Json::object();
        tab.set("id", id);
        tab.set("path", Json());
        tab.set("title", "Untitled " + std::to_string(i));
        tab.set("text", tab_text(bytes_per_tab, round, i));
        tab.set("savedText", "");
        tab.set("lineEnding", "LF");
        tab.set("savedLineEnding", "LF");
        tab.set("encoding", "utf-8");
        tab.set("savedEncoding", "utf-8");
        tab.set("scrollTop", 120.5);
        tab.set("selectionStart", 10);
        tab.set("selectionEnd", 12);
        list.push(std::move(tab));
        // The order repeats the ids of the list. The active tab is tab-0, so at least one tab is
        // needed for it to exist.
        order.push(Json(id));
    }
    Json args = Json::object();
    args.set("paths", Json::array());
    args.set("activePath", Json());
    args.set("tabs", std::move(list));
    args.set("tabOrder", std::move(order));
    args.set("activeTabId", "tab-0");
    return args.dump();
}

// Counts regular files at any depth. The iterator throws when the folder is missing, so this may
// only be called after a save that succeeded.
uint64_t folder_bytes(fs::path const& folder)
{
    uint64_t total = 0;
    for (auto const& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            total += entry.file_size();
    return total;
}

}

int main()
{
    char pattern[] = "/tmp/pavix-session-bench-XXXXXX";
    fs::path root = mkdtemp(pattern);
    bench::CommandBench commands(root);
    // Lies under the data folder that CommandBench put into XDG_DATA_HOME, and is where the saved
    // bytes are counted.
    fs::path session = root / "data/com.pavix.desktop/editor-session";

    struct Case {
        char const* name;
        size_t tabs;
        size_t bytes_per_tab;
    } const cases[] = {
        { "1 small tab", 1, 2048 },
        { "100 small tabs", 100, 2048 },
        { "2,000 small tabs", 2000, 2048 },
        { "1 tab of 1 MiB", 1, 1u << 20 },
        { "1 tab of 10 MiB", 1, 10u << 20 },
        { "1 tab of 50 MiB", 1, 50u << 20 },
    };

    std::printf("%-18s %12s %12s %12s %8s\n", "session save", "bytes", "save (ms)", "dd (ms)", "ratio");
    for (auto const& c : cases) {
        std::vector<double> saves;
        std::vector<double> baselines;
        uint64_t written = 0;
        for (int round = 0; round < ROUNDS; ++round) {
            // Starts each round with no earlier session, so the save cannot build on old files and
            // folder_bytes counts this round's alone.
            fs::remove_all(root / "data");
            // Made before the clock starts: building the text is the page's work, not the main
            // thread's.
            std::string text = session_arguments(c.tabs, c.bytes_per_tab, round);
            auto start = Clock::now();
            auto body = call_body_from_json_text(text);
            CallRequest request { "save_open_file_session", body.release_value(), "main", true };
            bool ok = false;
            // `ok` is read as soon as invoke returns, so the handler has to answer within the
            // call; a reply that had not come by then would count as a failed save. The callback
            // refers to a local of this round and must not be called later.
            commands.dispatcher.invoke(commands.app, std::move(request), [&](Reply reply) { ok = reply.ok; });
            saves.push_back(std::chrono::duration<double>(Clock::now() - start).count());
            if (!ok) {
                std::fprintf(stderr, "save failed\n");
                return 1;
            }
            // dd gets the size found on disk, not tabs times bytes_per_tab, so that whatever the
            // save adds around the texts is matched too.
            written = folder_bytes(session);
            baselines.push_back(dd_seconds(root, written));
        }
        double save = median(saves);
        double baseline = median(baselines);
        // `written` is the last round's size, while the times are medians. The cast fits %llu, as
        // the type behind uint64_t differs between platforms.
        std::printf("%-18s %12llu %12.1f %12.1f %8.2f\n", c.name, static_cast<unsigned long long>(written), save * 1000, baseline * 1000,
            save / baseline);
    }
    fs::remove_all(root);
    return 0;
}
