#pragma once

// What the back-end benchmarks share: the command layer over a headless
// host with its state in a temporary home, dd writing and flushing the same
// number of bytes to measure against, and the median of a run's rounds.

#include <files/DirectorySearchState.h>
#include <host/Dispatcher.h>
#include <host/TaskPool.h>
#include <host/headless/HeadlessApp.h>
#include <shell/ShellCommands.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace pavix::bench {

// Every command bound, as the program binds them, with HOME and the data
// folder inside `root`.
struct CommandBench {
    explicit CommandBench(std::filesystem::path const& root)
    {
        ::setenv("HOME", root.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        if (auto bound = register_all_commands(table); bound.is_error()) {
            std::fprintf(stderr, "bench: %s\n", bound.error().message.c_str());
            std::exit(1);
        }
    }
    ~CommandBench() { pool.shutdown(); }

    host::HeadlessApp app { host::Settings {}, {}, [](std::string const&) { } };
    CommandTable table;
    host::TaskPool pool;
    DirectorySearchState state;
    Dispatcher dispatcher { table, pool, state };
};

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Seconds for dd conv=fsync to write and flush `bytes` into a new file in
// `folder`; ends the program when dd fails.
inline double dd_seconds(std::filesystem::path const& folder, uint64_t bytes)
{
    std::filesystem::path target = folder / "dd.out";
    std::string count = "count=" + std::to_string(bytes);
    std::string of = "of=" + target.string();
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        execlp("dd", "dd", "if=/dev/zero", of.c_str(), "bs=4M", "iflag=count_bytes", count.c_str(), "conv=fsync", "status=none", nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::filesystem::remove(target);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "dd failed\n");
        std::exit(1);
    }
    return seconds;
}

}
