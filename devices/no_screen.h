// The backend of a run without a screen (unattended, with no terminal or asked not to use
// it): the console's cells are kept as always but shown nowhere, no key or mouse input ever
// comes, and the run's event lines go to standard output instead.
#pragma once

#include "devices/backend.h"

namespace devices {

// Ignores SIGPIPE (a closed reader of standard output is that channel's failure), lets
// SIGINT play Ctrl-Break and SIGTERM, SIGHUP and SIGQUIT end the run with status 255, and
// gives the backend.
Backend* StartNoScreen();

}  // namespace devices
