// Handlers for the signals the backends answer, set one way for all of them.
#pragma once

#include <signal.h>

namespace devices {

// Sets the handler, with no other signal blocked while it runs, unless the parent left the
// signal ignored (nohup's SIGHUP, a background job's SIGINT): that stays ignored, and the
// answer is false.
bool HandleSignal(int sig, void (*handler)(int), int flags = SA_RESTART);

}  // namespace devices
