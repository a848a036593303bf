/*
 * Runs the program without screen or input, turning signals into an orderly end. The handlers only
 * store the signal's number in an atomic; Pump and Drawn look at it later, outside the handler,
 * where logging and Halt are possible. A wait for input ends the run with status 0.
 */
#include "devices/no_screen.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "devices/event_log.h"
#include "devices/keyboard.h"
#include "devices/process.h"
#include "devices/signal_handler.h"

namespace devices {

namespace {

std::atomic<int> terminateSignal{0}, interruptSignal{0};

const char* SignalName(int sig) {
  switch (sig) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "SIGQUIT";
  }
}

void OnTerminate(int sig) {
  // Asked again while the first request is unanswered: the run is stuck somewhere.
  if (terminateSignal.exchange(sig) != 0) _exit(255);
}

void OnInterrupt(int sig) {
  interruptSignal.store(sig);
}

struct NoScreenBackend final : Backend {
  bool Hercules() override { return false; }
  int MouseButtons() override { return 0; }

  void Pump(Poll poll) override {
    ActOnSignals();
    if (poll != Poll::kUntilInput) return;
    // Nobody can ever answer: ending beats waiting for ever.
    LogEvent("waiting for input that cannot come without a screen: the run ends");
    NoteReason("unanswered");
    Halt(0);
  }

  // A run that draws but does not poll still answers signals here.
  void Drawn() override { ActOnSignals(); }
  void Beep() override {}

  [[noreturn]] void End(std::uint8_t status) override {
    // _exit does not flush stdio, so buffered output would be lost without this.
    std::fflush(nullptr);
    WriteChannelNotes();
    _exit(status);
  }

  void ActOnSignals() {
    // Read but not cleared, so a second request while Halt is closing files makes OnTerminate exit
    // at once.
    if (int sig = terminateSignal.load()) {
      LogEvent(std::string("signal ") + SignalName(sig) + ": the run ends");
      NoteReason("interrupted");
      Halt(255);
    }
    // Taken and cleared in one step, so one SIGINT gives one break; DeliverBreak only marks it,
    // and CheckBreak ends the run.
    if (int sig = interruptSignal.exchange(0)) {
      LogEvent(std::string("signal ") + SignalName(sig) + ": taken as Ctrl-Break");
      DeliverBreak();
    }
  }
};

}  // namespace

Backend* StartNoScreen() {
  static NoScreenBackend instance;
  signal(SIGPIPE, SIG_IGN);
  // A signal the parent left ignored (nohup, a background job) stays ignored.
  HandleSignal(SIGTERM, OnTerminate);
  HandleSignal(SIGHUP, OnTerminate);
  HandleSignal(SIGQUIT, OnTerminate);
  HandleSignal(SIGINT, OnInterrupt);
  SendEventsToOutput();
  return &instance;
}

}  // namespace devices
