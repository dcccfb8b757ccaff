#include "OnlineCommands.h"

#include <host/CommandTable.h>

namespace pavix {

Result<void> register_online_commands(CommandTable&)
{
    return {};
}

}
