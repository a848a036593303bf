// The signals the terminal backend handles. Handlers only note what happened and wake the
// event wait through a self-pipe; the main flow acts on the notes. The exceptions stop or
// end the process at once and restore the terminal first: a stop request, a fault (on a
// stack of its own), every other catchable signal whose default ends the process (SIGUSR1,
// SIGPIPE, SIGPWR, the real-time signals ...), and a second termination request while the
// first is still unanswered. Each ends the process as that signal does; a fault the kernel
// raised runs again under the default action, so a core dump shows where it happened.
#pragma once

#include <signal.h>

namespace devices::terminal {

struct SignalNotes {
  bool resized = false;    // SIGWINCH
  bool continued = false;  // SIGCONT: raw mode is back, the screen must be painted anew
  bool terminate = false;  // SIGTERM, SIGHUP, SIGQUIT: end with status 255
  bool interrupt = false;  // SIGINT from outside: plays Ctrl-Break like Ctrl-C
};

// Installs the handlers and the self-pipe. False when the pipe cannot be made.
bool InstallSignalHandlers();

// The read end of the self-pipe, for poll().
int WakeFd();

// True when a handler has noted something since the last TakeSignalNotes; one load.
bool SignalsPending();

// The notes since the last call, emptying the pipe.
SignalNotes TakeSignalNotes();

// Blocks the signals whose handlers write to the terminal (all but the faults), around a
// write of screen output, so that no restore bytes land inside an escape sequence. Returns
// the mask it replaced, for ReleaseSignals: holds may nest.
sigset_t HoldSignals();
void ReleaseSignals(const sigset_t& before);

// Whether a termination request (SIGTERM, SIGHUP, SIGQUIT) has come.
bool TerminateRequested();

// While the signals are held (HoldSignals gave 'beforeHold'): waits until the terminal takes
// output again, letting the held signals act meanwhile (all but stop and continue). False
// when the terminal is gone or a termination request came first.
bool WaitWritable(int fd, const sigset_t& beforeHold);

// Whether a shell with job control can continue this process group after a stop: some
// member has its parent in another group of the same session. Started directly by a
// terminal (tmux, xterm -e, ssh host cmd) the group is orphaned and a stop would be for ever.
bool JobControlCanContinue();

}  // namespace devices::terminal
