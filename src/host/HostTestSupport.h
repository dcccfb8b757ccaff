#pragma once

// Shared by the host's tests.

#include <filesystem>
#include <stdlib.h>
#include <string>
#include <system_error>

namespace pavix::host::testing {

// A new folder under /tmp, by its real path; removed with all it holds when
// the test ends, also when an assertion ends it early.
struct TempFolder {
    std::filesystem::path path;
    TempFolder()
    {
        char pattern[] = "/tmp/pavix-host-XXXXXX";
        path = std::filesystem::canonical(::mkdtemp(pattern));
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempFolder(TempFolder const&) = delete;
    TempFolder& operator=(TempFolder const&) = delete;
};

}
