#include "MainWindowRestore.h"

#include <host/App.h>

namespace pavix {

void restore_main_window(host::App&)
{
}

}
