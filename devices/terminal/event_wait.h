// The one wait of the terminal backend: poll() on the terminal and on the self-pipe of the
// signal handlers; and when a "key available?" poll may wait at all.
#pragma once

namespace devices::terminal {

struct WaitResult {
  bool input = false;   // the terminal has bytes
  bool hangup = false;  // the terminal is gone
  bool woken = false;   // a signal handler wrote to the pipe
};

// Waits up to timeoutMs (negative: no limit, 0: just looks).
WaitResult WaitForEvents(int inputFd, int wakeFd, int timeoutMs);

// Polls that find nothing several times in a row, with nothing drawn in between, belong to
// a program that waits; from then on such a poll waits for input without a limit of its own
// (the caller bounds it by its own deadlines). Nothing in the program waits for time, only for
// input, so this costs no reaction.
inline constexpr int kEmptyPollsBeforeWaiting = 8;

struct IdleCounter {
  int emptyPolls = 0;
};

// How long the next poll may wait: 0, or -1 for no limit. Never while input already taken in
// waits to be handed out (inputHeld): mouse events not yet read, and for the keyboard's poll
// keys in a queue above.
int IdleTimeoutMs(const IdleCounter& c, bool inputHeld);
// A poll found nothing.
void NoteEmptyPoll(IdleCounter& c);
// Input came or something was drawn.
void NoteActivity(IdleCounter& c);

}  // namespace devices::terminal
