#pragma once

#include <base/Result.h>

#include <optional>
#include <string>
#include <vector>

namespace pavix::host {

// Starts argv[0] (looked up on PATH when it has no slash) with the given
// arguments, no shell, standard streams on /dev/null, and does not wait.
Result<void> spawn_detached_process(std::vector<std::string> const& argv);

// The absolute path of a program found on PATH, or none.
std::optional<std::string> find_on_path(std::string const& program);

}
