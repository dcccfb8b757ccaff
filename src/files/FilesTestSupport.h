#pragma once

// Fixture trees in temporary folders and a pavix-ipc client with a home of
// its own, for the files tests.

#include "IpcClient.h"

#include <base/Json.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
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
