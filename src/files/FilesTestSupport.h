#pragma once

// Fixture trees in temporary folders and a pavix-ipc client with a home of
// its own, for the files tests.

#include "IpcClient.h"

#include <base/Json.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pavix::files::testing {

namespace fs = std::filesystem;

struct TempFolder {
    fs::path path;
    TempFolder()
    {
        char pattern[] = "/tmp/pavix-files-XXXXXX";
        path = fs::canonical(::mkdtemp(pattern));
    }
    ~TempFolder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string operator/(std::string const& relative) const { return (path / relative).string(); }
};

inline void write_bytes(std::string const& path, std::string const& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_bytes(std::string const& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// HOME and the data and runtime folders inside `root`, plus `extra`.
inline std::map<std::string, std::string> isolated_environment(TempFolder const& root, std::map<std::string, std::string> extra = {})
{
    fs::create_directories(root.path / "home");
    fs::create_directories(root.path / "runtime");
    std::map<std::string, std::string> environment {
        { "HOME", root / "home" },
        { "XDG_DATA_HOME", root / "home/.local/share" },
        { "XDG_CONFIG_HOME", root / "home/.config" },
        { "XDG_RUNTIME_DIR", root / "runtime" },
        { "DBUS_SESSION_BUS_ADDRESS", "" },
    };
    for (auto& [key, value] : extra)
        environment[key] = value;
    return environment;
}

// While it lives, this process and the ones it starts cannot write files
// larger than `bytes`: writes beyond fail as on a full disk.
struct FileSizeLimit {
    struct rlimit previous {};
    void (*previous_handler)(int);

    explicit FileSizeLimit(rlim_t bytes)
        : previous_handler(std::signal(SIGXFSZ, SIG_IGN))
    {
        ::getrlimit(RLIMIT_FSIZE, &previous);
        struct rlimit small = previous;
        small.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previous_handler);
    }
};

inline Json json(std::string_view text)
{
    return json_parse(text).release_value();
}

inline Json path_args(std::string const& path)
{
    Json args = Json::object();
    args.set("path", path);
    return args;
}

}
