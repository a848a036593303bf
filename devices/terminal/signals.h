// The signals the terminal backend handles. Handlers only note what happened and wake the
// event wait through a self-pipe; the main flow acts on the notes. The exceptions stop or
// end the process at once and restore the terminal first: a stop request, a fatal fault,
// and a second termination request while the first is still unanswered.
#pragma once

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

// Blocks or unblocks the signals whose handlers write to the terminal, around a write of
// screen output, so that no restore bytes land inside an escape sequence.
void HoldSignals(bool hold);

}  // namespace devices::terminal
