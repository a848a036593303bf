#include "devices/terminal/terminal_backend.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "devices/console.h"
#include "devices/keyboard.h"
#include "devices/mouse_driver.h"
#include "devices/process.h"
#include "devices/terminal/event_wait.h"
#include "devices/terminal/input_decoder.h"
#include "devices/terminal/raw_mode.h"
#include "devices/terminal/renderer.h"
#include "devices/terminal/signals.h"
#include "devices/terminal/terminal_caps.h"

namespace devices {

namespace {

using namespace terminal;

constexpr int kInputFd = 0, kOutputFd = 1;
// Long work that draws all the time updates the terminal at most this often.
constexpr auto kFlushInterval = std::chrono::milliseconds(33);

void WriteOut(const std::string& bytes) {
  const char* data = bytes.data();
  std::size_t size = bytes.size();
  while (size > 0) {
    ssize_t n = write(kOutputFd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the terminal is gone; its hang-up ends the run
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Drawn() asks after every console write; the coarse clock is the cheap one, and its steps of
// a few milliseconds do not matter for the flush cadence.
std::int64_t CoarseMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void TerminalSize(int& width, int& height) {
  winsize ws{};
  if (ioctl(kOutputFd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    width = ws.ws_col;
    height = ws.ws_row;
  } else {
    width = kColumns;
    height = kRows;
  }
}

struct TerminalBackend final : Backend {
  TerminalCaps caps;
  Renderer renderer;
  InputDecoder decoder;
  std::vector<InputEvent> queue;
  std::vector<InputEvent> decoded;
  IdleCounter idle;
  std::int64_t lastFlushMs = 0;
  std::string out;
  // What the leave tail was made for.
  int tailColumn = -1, tailRow = -1;
  bool tailSmall = false;
  int tailHeight = -1;

  bool Hercules() override { return Monochrome(caps); }
  int MouseButtons() override { return caps.mouse ? 2 : 0; }

  void Pump(bool wait) override {
    if (SignalsPending()) ActOnSignals();
    Flush();
    for (;;) {
      if (Deliver()) return;
      bool held = KeysHeld() || MouseEventsWaiting();
      int timeout = wait ? -1 : IdleTimeoutMs(idle, held);
      if (auto deadline = Deadline(decoder)) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
        int ms = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        if (timeout < 0 || ms < timeout) timeout = ms;
      }
      WaitResult w = WaitForEvents(kInputFd, WakeFd(), timeout);
      if (w.woken || SignalsPending()) ActOnSignals();
      bool gotBytes = w.input && ReadInput();
      if (w.hangup && !gotBytes) Halt(255);  // the terminal is gone
      TakeDecoded(true);
      if (Deliver()) return;
      if (!wait) {
        // Input still to be handed out is work going on, not waiting: the wait may begin only
        // after several empty polls once the last key has been taken.
        if (held)
          NoteActivity(idle);
        else
          NoteEmptyPoll(idle);
        return;
      }
      Flush();  // a resize or a continue may want the screen again
    }
  }

  void Drawn() override {
    NoteActivity(idle);
    if (SignalsPending()) ActOnSignals();
    if (CoarseMs() - lastFlushMs < kFlushInterval.count()) return;
    Flush();
    // Ctrl-C during long work is noticed at the next console write.
    WaitResult w = WaitForEvents(kInputFd, -1, 0);
    if (w.input) ReadInput();
    TakeDecoded(true);
    Deliver();
  }

  void Beep() override {
    if (!caps.beep.empty()) WriteOut(caps.beep);
  }

  [[noreturn]] void End(std::uint8_t status) override {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, nullptr);
    Flush();
    std::fflush(nullptr);
    RestoreTerminal();
    _exit(status);
  }

  // Sends what changed in one write, and keeps the restore bytes in step with the cursor.
  void Flush() {
    out.clear();
    Render(renderer, Console.cells, PointerState(), Console.cursorColumn, Console.cursorRow, out);
    if (!out.empty()) {
      HoldSignals(true);
      WriteOut(out);
      HoldSignals(false);
    }
    lastFlushMs = CoarseMs();
    if (Console.cursorColumn != tailColumn || Console.cursorRow != tailRow ||
        renderer.small != tailSmall || renderer.height != tailHeight) {
      tailColumn = Console.cursorColumn;
      tailRow = Console.cursorRow;
      tailSmall = renderer.small;
      tailHeight = renderer.height;
      SetLeaveTail(LeaveBytes(renderer, tailColumn, tailRow));
    }
  }

  bool ReadInput() {
    char buffer[4096];
    bool any = false;
    for (;;) {
      ssize_t n = read(kInputFd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      any = true;
      Feed(decoder, std::string_view(buffer, static_cast<std::size_t>(n)), Clock::now(), decoded);
      if (static_cast<std::size_t>(n) < sizeof buffer) break;
    }
    return any;
  }

  void TakeDecoded(bool tick) {
    if (tick) Tick(decoder, Clock::now(), decoded);
    for (const InputEvent& e : decoded) queue.push_back(e);
    decoded.clear();
  }

  // Hands decoded input to the keyboard and the mouse driver (which queues mouse events,
  // so a quick click is seen press and release).
  bool Deliver() {
    if (queue.empty()) return false;
    for (const InputEvent& e : queue) {
      if (e.kind == InputEvent::Kind::kKey) {
        DeliverKey(e.key);
      } else if (e.kind == InputEvent::Kind::kBreak) {
        DeliverBreak();
      } else {
        DeliverMouse(e.column, e.row, e.buttons);
      }
    }
    queue.clear();
    NoteActivity(idle);
    return true;
  }

  void ActOnSignals() {
    SignalNotes notes = TakeSignalNotes();
    if (notes.terminate) Halt(255);
    if (notes.interrupt) DeliverBreak();
    if (notes.resized || notes.continued) {
      int width, height;
      TerminalSize(width, height);
      Resize(renderer, width, height);
      tailHeight = -1;
    }
  }
};

TerminalBackend* backend = nullptr;

void RestoreAtExit() {
  RestoreTerminal();
}

}  // namespace

Backend* StartTerminal(std::string& error) {
  if (!isatty(kInputFd) || !isatty(kOutputFd)) {
    error = "needs a terminal";
    return nullptr;
  }
  static TerminalBackend instance;
  TerminalBackend& b = instance;
  if (!LoadCaps(std::getenv("TERM"), kOutputFd, b.caps, error)) return nullptr;
  int width, height;
  TerminalSize(width, height);
  SetUpRenderer(b.renderer, b.caps, width, height);
  b.decoder.utf8 = b.caps.utf8;
  b.decoder.keys = b.caps.keys;
  std::string enter = b.caps.enacs + b.caps.civis;
  std::string leave;
  if (b.caps.mouse) {
    enter += kMouseReportingOn;
    leave += kMouseReportingOff;
  }
  if (b.caps.name.rfind("xterm", 0) == 0) {
    enter += kAltSendsEscOn;
    leave += kAltSendsEscRestore;
  }
  if (!SaveModes(kInputFd, kOutputFd, enter, leave)) {
    error = "the terminal's modes cannot be read";
    return nullptr;
  }
  if (!InstallSignalHandlers()) {
    error = "no pipe for the signal handlers";
    return nullptr;
  }
  SetLeaveTail(b.caps.sgr0 + b.caps.cnorm);
  EnterRawMode();
  std::atexit(RestoreAtExit);
  backend = &b;
  return backend;
}

}  // namespace devices
