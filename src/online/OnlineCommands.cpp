#include "OnlineCommands.h"

#include <host/CommandTable.h>

namespace pavix {

void register_online_commands(CommandTable&)
{
}

}
