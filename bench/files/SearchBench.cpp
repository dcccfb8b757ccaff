// Directory-search benchmark: the ranked search against `find -iname` and
// single-threaded `fdfind` on the same tree, warm cache, medians of several
// runs, printed as ratios.
//   pavix-search-bench generate DIR            makes a tree of about 300,000 entries
//   pavix-search-bench run ROOT QUERY...       times the three on ROOT

#include <files/DirectorySearch.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Handed to posix_spawnp so that each child gets this process's environment. POSIX leaves the
// declaration to the program.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
// Timed runs only; the warm-up in median_of_runs comes on top. Being odd, it gives the median a
// true middle value.
constexpr int RUNS = 7;

char const* const WORDS[] = { "main", "config", "reader", "writer", "parser", "index", "util", "test", "render", "cache",
    "layout", "string", "buffer", "socket", "window", "theme", "widget", "module", "loader", "event" };
char const* const ENDINGS[] = { ".c", ".h", ".cpp", ".rs", ".ts", ".md", ".txt", ".json" };

// 60 folders of 50 folders of 100 files: 303,060 entries.
int generate(std::string const& root)
{
    // A fixed seed makes each call draw the same sequence of words. The unsigned arithmetic wraps
    // without harm, and the result is taken from the upper bits because the low bits of such a
    // generator repeat after few steps.
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245 + 12345;
        return (seed >> 16) & 0x7fff;
    };
    auto word = [&] { return std::string(WORDS[next() % std::size(WORDS)]); };
    for (int a = 0; a < 60; ++a) {
        for (int b = 0; b < 50; ++b) {
            auto folder = root + "/" + word() + "-" + std::to_string(a) + "/" + word() + "_" + std::to_string(b);
            std::filesystem::create_directories(folder);
            for (int c = 0; c < 100; ++c) {
                // The running number c keeps the 100 names in a folder distinct even when the same
                // words are drawn twice.
                auto name = folder + "/" + word() + (next() % 2 ? "_" : "") + word() + std::to_string(c) + ENDINGS[next() % std::size(ENDINGS)];
                // The files stay empty, since only names are searched. Without O_EXCL, a file that
                // is already there is opened and kept, not refused.
                int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                if (fd < 0) {
                    std::perror(name.c_str());
                    return 1;
                }
                ::close(fd);
            }
        }
    }
    return 0;
}

// Sorts its own copy, so the caller's order survives. The list must not be empty; seven values
// give the one at index 3.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs a program with its output discarded; milliseconds of wall time, or a
// negative value when it could not run.
double time_program(std::vector<std::string> const& argv)
{
    // These pointers lead into argv's strings, which must outlive the spawn. The list ends in a
    // null pointer, as exec requires.
    std::vector<char*> args;
    for (auto const& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    auto start = Clock::now();
    pid_t pid = 0;
    // posix_spawnp returns its error number directly and does not set errno for it. Only a program
    // that could not be started gives -1; the exit status is not looked at, so the time of a find
    // that could not read some folder still counts.
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A failed search sets hits to 0 and still returns its time.
double time_search(std::string const& root, std::string const& query, size_t& hits)
{
    auto counter = std::make_shared<std::atomic<uint64_t>>(1);
    auto start = Clock::now();
    // Ignored folders are walked too, so all three see the same tree.
    auto result = pavix::files::run_directory_search(root, query, true, counter, 1);
    double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    hits = result.has_value() ? result.value().size() : 0;
    return elapsed;
}

template<typename Run>
double median_of_runs(Run run)
{
    // Its time is thrown away, so `run` is called eight times for seven figures.
    run();  // warms the cache
    std::vector<double> times;
    for (int i = 0; i < RUNS; ++i)
        times.push_back(run());
    return median(times);
}

int run(std::string const& root, std::vector<std::string> const& queries)
{
    // A negative time means that fdfind could not be started; its column is then left out and the
    // other two are still measured.
    bool have_fd = time_program({ "fdfind", "--version" }) >= 0;
    std::printf("tree %s\n", root.c_str());
    for (auto const& query : queries) {
        size_t hits = 0;
        // Each run overwrites hits, so the number printed is the last run's.
        double ours = median_of_runs([&] { return time_search(root, query, hits); });
        double find = median_of_runs([&] { return time_program({ "find", root, "-iname", "*" + query + "*" }); });
        // Below 1 the search is faster: 30 ms against find's 60 ms prints 0.50.
        std::printf("  query %-8s search %8.1f ms (%zu hits)  find %8.1f ms  ratio %.2f", query.c_str(), ours, hits, find, ours / find);
        if (have_fd) {
            double fd = median_of_runs([&] {
                // --unrestricted keeps fdfind from skipping hidden and ignored entries, and
                // --fixed-strings stops it reading the query as a regular expression, where the
                // dot in "a.c" would match any character.
                return time_program({ "fdfind", "-j1", "--unrestricted", "--ignore-case", "--fixed-strings", query, root });
            });
            std::printf("  fdfind -j1 %8.1f ms  ratio %.2f", fd, ours / fd);
        } else {
            std::printf("  fdfind not installed");
        }
        std::printf("\n");
    }
    return 0;
}

}

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "generate")
        return generate(args[1]);
    if (args.size() >= 3 && args[0] == "run")
        return run(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
    std::fprintf(stderr, "usage: pavix-search-bench generate DIR | run ROOT QUERY...\n");
    return 2;
}
