/*
 * Gives each state test a separate home folder, the paths where its state files belong, and short
 * helpers for calling the client and looking at the disk.
 */
#pragma once

// A pavix-ipc client with a home of its own and the places of its state
// files, for the state tests.

#include <files/FilesTestSupport.h>

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace pavix::state_testing {

using files::testing::json;
using files::testing::read_bytes;
using files::testing::FileSizeLimit;
using files::testing::TempFolder;
using files::testing::write_bytes;
using testing::IpcClient;
namespace fs = std::filesystem;

struct StateHome {
    TempFolder root;
    // Built from root, so root has to stay declared before it: members are initialised in
    // declaration order.
    std::map<std::string, std::string> environment = files::testing::isolated_environment(root);

    // These methods just put paths together; they neither create nor check anything.
    fs::path home() const { return root.path / "home"; }
    fs::path data() const { return root.path / "home/.local/share/com.pavix.desktop"; }
    fs::path state_file() const { return data() / "editor-state.json"; }
    fs::path session() const { return data() / "editor-session"; }
    fs::path manifest() const { return session() / "manifest.json"; }
    fs::path tabs() const { return session() / "tabs"; }
    fs::path shared() const { return home() / ".pavix"; }

    // A value in extra wins over the same key in environment. The merge is done in a copy, so it
    // does not carry over to the next client.
    IpcClient client(std::map<std::string, std::string> extra = {}) const
    {
        auto merged = environment;
        for (auto& [key, value] : extra)
            merged[key] = value;
        return IpcClient(merged);
    }
};

inline std::string with_newline(std::string text)
{
    return text + "\n";
}

// Calls a command that must succeed and gives its value.
inline Json ok(IpcClient& client, std::string const& command, Json const& args = Json::object())
{
    auto reply = client.call(command, args);
    // EXPECT lets the test go on after a refusal; the value returned is then the error's.
    EXPECT_TRUE(reply.ok) << command << ": " << reply.error();
    return reply.value;
}

// Reads a link's own mode, not its target's, and gives 0 when there is no entry. The mask drops
// the file type: 0100600 becomes 0600.
inline unsigned mode_of(fs::path const& path)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// The names of the direct entries of a folder, sorted.
inline std::vector<std::string> entry_names(fs::path const& folder)
{
    std::vector<std::string> names;
    // With an error code, a missing folder gives an empty list instead of an exception.
    std::error_code error;
    for (auto const& entry : fs::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline std::vector<std::string> entry_names_where(fs::path const& folder, std::function<bool(std::string const&)> const& keep)
{
    std::vector<std::string> names;
    for (auto& name : entry_names(folder))
        if (keep(name))
            names.push_back(std::move(name));
    return names;
}

}
