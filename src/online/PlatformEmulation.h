#pragma once

// The Windows facilities that the edition report asks, emulated from JSON
// files in the folder the `emulation.folder` setting names. Without that
// folder (or a file) nothing is installed and the registry tool cannot run.
//   registry.json   {"exitCode": 0, "output": "..."}: the `reg query` run
//   packages.json   {"FAMILY": {"count": 1, "result": 0}}: package queries
//   installer.json  {"relatedProducts": ["{CODE}"]}: installer queries

#include <cstdint>
#include <optional>
#include <string>

namespace pavix::host {
class Settings;
}

namespace pavix::online {

inline constexpr char const* EMULATION_FOLDER_SETTING = "emulation.folder";

struct RegistryQueryRun {
    int exit_code { 0 };
    std::string output;
};

// The registry tool's run for the install-folder query; none when it cannot
// be started.
std::optional<RegistryQueryRun> run_registry_query(host::Settings const& settings);

struct PackageQueryAnswer {
    uint32_t count { 0 };
    long result { 0 };
};

// What the packaged-app query answers for a family without a buffer.
PackageQueryAnswer query_packages_by_family(host::Settings const& settings, std::string const& family);

inline constexpr long NO_MORE_ITEMS = 259;

// The installer's result for the first product related to `installer_code`:
// 0 when one is installed.
long query_related_product(host::Settings const& settings, std::string const& installer_code);

}
