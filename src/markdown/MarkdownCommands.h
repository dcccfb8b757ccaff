#pragma once

#include <base/Result.h>

namespace pavix {

class CommandTable;

// The markdown preview's back end: opening its web links and fetching its
// remote images.
[[nodiscard]] Result<void> register_markdown_commands(CommandTable& table);

}
