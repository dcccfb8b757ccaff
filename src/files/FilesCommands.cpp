#include "FilesCommands.h"

#include <shell/CommandTable.h>

namespace pavix {

void register_files_commands(CommandTable&)
{
}

}
