/*
 * Installs a handler only after asking how the signal is handled now, so that an inherited ignore
 * survives.
 */
#include "devices/signal_handler.h"

namespace devices {

bool HandleSignal(int sig, void (*handler)(int), int flags) {
  struct sigaction now {};
  sigaction(sig, nullptr, &now);
  // sa_handler is meaningful only without SA_SIGINFO, so the flag is tested first.
  if (!(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN) return false;
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(sig, &action, nullptr);
  return true;
}

}  // namespace devices
