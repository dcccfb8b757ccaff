#include "OnlineCommands.h"

#include <shell/CommandTable.h>

namespace pavix {

void register_online_commands(CommandTable&)
{
}

}
