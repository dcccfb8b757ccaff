// How long write_file_text holds the main thread, from the page's JSON text
// of the arguments (whose reading is also shown apart) to the handler's
// answer, saving over an existing file: the usual form (a new file renamed
// over the old one) and the in-place form of a file with two hard links. Each figure is printed as a ratio against
// dd conv=fsync writing the same bytes into a new file.

#include "../BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace pavix;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using bench::dd_seconds;
using bench::median;

namespace {

constexpr int ROUNDS = 9;

std::string document(size_t bytes, int round)
{
    std::string text = "round " + std::to_string(round) + "\n";
    std::string line = "    let value = compute(index, \"text\");\n";
    while (text.size() < bytes)
        text += line;
    text.resize(bytes);
    return text;
}

}

int main()
{
    char pattern[] = "/tmp/pavix-save-bench-XXXXXX";
    fs::path root = mkdtemp(pattern);
    bench::CommandBench commands(root);

    struct Case {
        char const* name;
        size_t bytes;
        bool hard_linked;
    } const cases[] = {
        { "1 KiB", 1u << 10, false },
        { "1 MiB", 1u << 20, false },
        { "10 MiB", 10u << 20, false },
        { "1 KiB, 2 links", 1u << 10, true },
        { "1 MiB, 2 links", 1u << 20, true },
        { "10 MiB, 2 links", 10u << 20, true },
    };

    std::printf("%-16s %12s %12s %12s %8s\n", "write_file_text", "save (ms)", "of it JSON", "dd (ms)", "ratio");
    fs::path target = root / "doc.txt";
    for (auto const& c : cases) {
        std::vector<double> saves;
        std::vector<double> decodes;
        std::vector<double> baselines;
        for (int round = 0; round < ROUNDS; ++round) {
            fs::remove(target);
            fs::remove(root / "twin.txt");
            std::ofstream(target) << document(c.bytes, round + 100);
            if (c.hard_linked)
                fs::create_hard_link(target, root / "twin.txt");
            Json args = Json::object();
            args.set("path", target.string());
            args.set("contents", document(c.bytes, round));
            std::string text = args.dump();

            auto start = Clock::now();
            auto body = call_body_from_json_text(text);
            decodes.push_back(std::chrono::duration<double>(Clock::now() - start).count());
            CallRequest request { "write_file_text", body.release_value(), "main", true };
            bool ok = false;
            commands.dispatcher.invoke(commands.app, std::move(request), [&](Reply reply) { ok = reply.ok; });
            saves.push_back(std::chrono::duration<double>(Clock::now() - start).count());
            if (!ok) {
                std::fprintf(stderr, "save failed\n");
                return 1;
            }
            baselines.push_back(dd_seconds(root, c.bytes));
        }
        double save = median(saves);
        double baseline = median(baselines);
        std::printf("%-16s %12.2f %12.2f %12.2f %8.2f\n", c.name, save * 1000, median(decodes) * 1000, baseline * 1000, save / baseline);
    }
    fs::remove_all(root);
    return 0;
}
