#include "devices/terminal/terminal_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>
#include <vector>

#include "devices/console.h"
#include "devices/event_log.h"
#include "devices/keyboard.h"
#include "devices/mouse_driver.h"
#include "devices/process.h"
#include "devices/scan_codes.h"
#include "devices/terminal/event_wait.h"
#include "devices/terminal/input_decoder.h"
#include "devices/terminal/multiplexer.h"
#include "devices/terminal/raw_mode.h"
#include "devices/terminal/renderer.h"
#include "devices/terminal/signals.h"
#include "devices/terminal/terminal_caps.h"
#include "devices/terminal/terminal_probe.h"
#include "devices/whole_write.h"

namespace devices {

namespace {

using namespace terminal;

// Standard input and output; where either is no terminal (installer | tee log) and the process
// has one, /dev/tty, and the last screen's lines go to standard output at the end.
int terminalIn = 0, terminalOut = 1;
bool linesToOutput = false;
// Long work that draws all the time updates the terminal at most this often.
constexpr auto kFlushInterval = std::chrono::milliseconds(33);
// Every cell with its own move and colours: more than a whole screen's flush can take.
constexpr std::size_t kOutputRoom = 256 * 1024;

// While the driver's cursor shows, every motion is asked for, so that the pointer follows
// the mouse; otherwise only motion with a button held. Switching all-motion off drops every
// tracking mode on some terminals, so button tracking is asked for again.
constexpr std::string_view kAllMotionOn = "\x1b[?1003h";
constexpr std::string_view kAllMotionOff = "\x1b[?1003l\x1b[?1000h\x1b[?1002h";
constexpr std::string_view kAllMotionReset = "\x1b[?1003l";

// Screen output with the signals that write to the terminal held. A stalled terminal is
// waited for with those signals let through, so that a termination request still ends the
// program; the output is given up then.
void WriteOut(std::string_view bytes) {
  sigset_t before = HoldSignals();
  bool started = false;
  for (;;) {
    std::size_t written = 0;
    if (WriteWhole(OutputFd(), bytes, WriteRule{}, &written)) {
      NoteOutputCut(false);
      break;
    }
    bytes.remove_prefix(written);
    started = started || written > 0;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      NoteOutputCut(started);
      if (WaitWritable(OutputFd(), before)) continue;
      if (started) break;  // the cut stays noted for the restore
    }
    NoteOutputCut(false);
    break;  // the terminal is gone; its hang-up ends the run
  }
  ReleaseSignals(before);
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
  if (ioctl(terminalOut, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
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
  int tailPointer = -1;
  ScreenCell tailPointerCell;
  bool tailSmall = false;
  int tailHeight = -1;
  bool allMotion = false;
  ControlCharacters control;
  bool endingBySignal = false;
  // What the prepared last words were made from.
  bool lastWordsReady = false;
  ScreenBuffer lastWordsCells{};
  // The start-up round trip, and what has been made of its answer.
  TerminalProbe probe;
  std::vector<Arrived> arrived;
  bool probeApplied = false;
  // Input read in the middle of drawing: an answer to the probe waits for the next poll.
  bool drawing = false;
  bool mouseDecided = false, mouseOn = false;

  bool Hercules() override { return Monochrome(caps); }
  // Where the description says nothing of the mouse, the driver is there from the start and
  // the reports follow once the terminal's answer says it has them.
  int MouseButtons() override { return caps.mouse || !caps.mouseDescribed ? 2 : 0; }

  // Where the description says how the mouse reports, that counted at the start; otherwise the
  // terminal's own answer, and the names known to report it where the terminal did not answer
  // within the bound. Never waits: the first screen does not wait for the answer.
  void DecideMouse() {
    if (mouseDecided || caps.mouseDescribed) return;
    mouseDecided = true;
    if (probe.primaryAnswered)
      caps.mouse = ReportsMouse(probe) && (!ClassicMouseUnreadable(caps) || SendsSgrMouse(probe));
    if (caps.mouse && !mouseOn) {
      mouseOn = true;
      std::string leave{kAllMotionReset};
      leave += kMouseReportingOff;
      AddModes(kMouseReportingOn, leave);
    }
  }

  // Reads input until the probe's answer is in or the deadline passes; what else comes is
  // kept as typed.
  void WaitForProbe(Clock::time_point deadline) {
    while (probe.outstanding) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return;
      WaitResult w = WaitForEvents(terminalIn, -1, static_cast<int>(left.count()));
      if (w.hangup) return;
      if (w.input) ReadInput();
    }
  }

  // The answer is in, or the bound is over without it: the mouse; and with the answer Unicode
  // glyphs (the screen painted anew) where the terminal decodes UTF-8, Alt as Esc where it is
  // xterm.
  void ApplyProbe() {
    probeApplied = true;
    DecideMouse();
    if (!probe.primaryAnswered) return;
    if (DecodesUtf8(probe) && caps.codeSet != CodeSet::kUtf8 && ClientsShowUnicode()) {
      SetGlyphs(renderer, true);
      lastWordsReady = false;
      decoder.codeSet = CodeSet::kUtf8;  // it sends what it decodes
    }
    if (!caps.xtermLike && IsXterm(probe)) {
      caps.xtermLike = true;
      AddModes(kAltSendsEscOn, kAltSendsEscRestore);
    }
  }

  // tmux answers as a UTF-8 terminal whatever shows its pane: it says itself whether every
  // terminal that shows the pane takes UTF-8. Where it cannot be asked, the locale's rule.
  bool ClientsShowUnicode() {
    if (!IsTmux(probe)) return true;
    TmuxPlace place;
    if (!FindTmux(place)) return false;
    ClientsUtf8 clients = TmuxClientsUtf8(place);
    return clients == ClientsUtf8::kAll || clients == ClientsUtf8::kNoClient;
  }

  void Pump(Poll poll) override {
    const bool wait = poll == Poll::kUntilInput;
    if (SignalsPending()) ActOnSignals();
    Flush();
    // An answer that came while the program drew: the screen it drew is whole in the code
    // set it began with, then painted anew, never half in each.
    if (ProbeAnswerWaiting()) {
      ApplyProbe();
      Flush();
    }
    for (;;) {
      if (Deliver()) return;
      // Keys queued above are the next key poll's to hand out; a loop that reads only the
      // mouse (the wait for a button's release) never takes them, so they keep only the
      // keyboard's poll from waiting.
      bool held = (poll == Poll::kKeys && KeysHeld()) || MouseEventsWaiting();
      int timeout = wait ? -1 : IdleTimeoutMs(idle, held);
      for (auto deadline : {Deadline(decoder), ProbeDeadline(probe)}) {
        if (!deadline) continue;
        auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
        int ms = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        if (timeout < 0 || ms < timeout) timeout = ms;
      }
      WaitResult w = WaitForEvents(terminalIn, WakeFd(), timeout);
      if (w.woken || SignalsPending()) ActOnSignals();
      bool gotBytes = w.input && ReadInput();
      if (w.hangup && !gotBytes) {  // the terminal is gone
        NoteReason("interrupted");
        Halt(255);
      }
      TakeDecoded();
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
    // In the middle of drawing the pointer may be hidden only for the moment: the tracking
    // mode is chosen where input is polled.
    Flush(false);
    // Ctrl-C during long work is noticed at the next console write. Input that cannot be
    // decoded for want of memory is lost: this is also how the report of it is drawn.
    WaitResult w = WaitForEvents(terminalIn, -1, 0);
    drawing = true;
    try {
      if (w.input) ReadInput();
      TakeDecoded();
      Deliver();
    } catch (const std::bad_alloc&) {
    }
    drawing = false;
  }

  void Show() override { Flush(); }

  void Beep() override {
    if (!caps.beep.empty()) WriteOut(caps.beep);
  }

  [[noreturn]] void End(std::uint8_t status) override {
    // A resize that came after the last look at the size decides how the end is shown.
    int width, height;
    TerminalSize(width, height);
    // The last screen without the pointer: its inverted cell must not stay. A probe not yet
    // sent is not sent now. Its bytes fit in the room kept from the start; should they not,
    // the screen stays as last sent.
    try {
      if (width != renderer.width || height != renderer.height) Resize(renderer, width, height);
      renderer.afterClear.clear();
      out.clear();
      Render(renderer, Console.cells, MousePointer{}, Console.cursorColumn, Console.cursorRow, out);
      WriteOut(out);
    } catch (const std::bad_alloc&) {
    }
    // An answer still on its way would land in the shell: waited for within the bound. Without
    // memory to read it, it is not waited for.
    try {
      WaitForProbe(probe.askedAt + kProbeWait);
    } catch (const std::bad_alloc&) {
    }
    // Room for the leave bytes, which are written with only a short wait.
    WaitForRoom();
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, nullptr);
    std::fflush(nullptr);
    // Ended from outside, the console cursor may stand anywhere in a window: the shell goes
    // on below the screen.
    // Without memory for them, the leave bytes and last words made at the last flush.
    try {
      if (endingBySignal)
        SetLeaveTail(LeaveBytes(renderer, 0, 0));
      else
        SetLeaveTail(LeaveBytes(renderer, Console.cursorColumn, Console.cursorRow));
      // Too small to show the screen: its text as lines, so that the last words can be read.
      SetLastWords(renderer.small ? PlainLines(renderer, Console.cells) : std::string());
    } catch (const std::bad_alloc&) {
    }
    EndTerminal();
    if (linesToOutput) WriteLastScreen();
    WriteChannelNotes();
    _exit(status);
  }

  // The last screen's text as plain UTF-8 lines on standard output, as a pipe wants it: its
  // rows without the blanks at their ends, the empty ones before and after left out.
  void WriteLastScreen() {
    std::string lines, pending;
    for (int row = 0; row < kRows; ++row) {
      std::string text;
      for (int column = 0; column < kColumns; ++column)
        text += static_cast<char>(Console.cells[row * kColumns + column].character);
      text.erase(text.find_last_not_of(' ') + 1);
      if (text.empty()) {
        if (!lines.empty()) pending += '\n';
        continue;
      }
      lines += pending + Cp437ToUtf8(text) + '\n';
      pending.clear();
    }
    WriteDescriptor(STDOUT_FILENO, lines);
  }

  void WaitForRoom() {
    sigset_t before = HoldSignals();
    pollfd p{OutputFd(), POLLOUT, 0};
    if (poll(&p, 1, 0) == 0) WaitWritable(OutputFd(), before);
    ReleaseSignals(before);
  }

  // Sends what changed in one write, and keeps the restore bytes in step: an end from a
  // signal handler puts the shell below the screen.
  void Flush(bool chooseTracking = true) {
    out.clear();
    MousePointer pointer = PointerState();
    pointer.visible = pointer.visible && mouseOn;  // no pointer where no report can move it
    bool wantAllMotion = caps.mouse && pointer.visible && !renderer.small;
    if (chooseTracking && wantAllMotion != allMotion) {
      out += wantAllMotion ? kAllMotionOn : kAllMotionOff;
      allMotion = wantAllMotion;
    }
    Render(renderer, Console.cells, pointer, Console.cursorColumn, Console.cursorRow, out);
    if (!out.empty()) WriteOut(out);
    lastFlushMs = CoarseMs();
    if (!probe.asked && renderer.afterClear.empty()) StartProbe(probe, Clock::now());
    // The leave bytes show the pointer's cell as it is: made again when it changes.
    ScreenCell underPointer =
        renderer.heldPointer >= 0 ? renderer.held[renderer.heldPointer] : ScreenCell{};
    // Without memory for them, the ones made before stay, and are made again next time.
    try {
      if (renderer.heldPointer != tailPointer || !(underPointer == tailPointerCell) ||
          renderer.small != tailSmall || renderer.height != tailHeight) {
        SetLeaveTail(LeaveBytes(renderer, 0, 0));
        tailPointer = renderer.heldPointer;
        tailPointerCell = underPointer;
        tailSmall = renderer.small;
        tailHeight = renderer.height;
      }
      PrepareLastWords();
    } catch (const std::bad_alloc&) {
    }
  }

  // A signal that ends the program while the notice shows writes the screen's text as an end
  // does: made here, as the handler can only write what is ready.
  void PrepareLastWords() {
    if (!renderer.small) {
      if (lastWordsReady) SetLastWords({});
      lastWordsReady = false;
      return;
    }
    if (lastWordsReady && Console.cells == lastWordsCells) return;
    SetLastWords(PlainLines(renderer, Console.cells));
    lastWordsCells = Console.cells;
    lastWordsReady = true;
  }

  bool ReadInput() {
    char buffer[4096];
    bool any = false;
    for (;;) {
      ssize_t n = read(terminalIn, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      any = true;
      FeedBytes(std::string_view(buffer, static_cast<std::size_t>(n)));
      if (static_cast<std::size_t>(n) < sizeof buffer) break;
    }
    return any;
  }

  // The probe's answers are taken out first; what is left was typed.
  void FeedBytes(std::string_view bytes) {
    arrived.clear();
    FilterAnswers(probe, bytes, Clock::now(), arrived);
    FeedArrived();
  }

  void FeedArrived() {
    for (const Arrived& a : arrived) FeedTyped(a.bytes, a.at);
    arrived.clear();
    if (!drawing && ProbeAnswerWaiting()) ApplyProbe();
  }

  bool ProbeAnswerWaiting() const { return probe.asked && !probe.outstanding && !probeApplied; }

  // The terminal's interrupt and suspend characters are the decoder's to find (raw mode turned
  // the terminal's own handling off), so that a key string that holds one stays one key.
  void FeedTyped(std::string_view bytes, Clock::time_point now) {
    Feed(decoder, bytes, now, decoded);
  }

  // As the terminal's suspend character does outside raw mode, but only where a shell can
  // continue the program: in an orphaned group the stop would never end.
  void Suspend() {
    if (!JobControlCanContinue()) return;
    kill(0, SIGTSTP);
  }

  void TakeDecoded() {
    ProbeTick(probe, Clock::now(), arrived);
    FeedArrived();
    Tick(decoder, Clock::now(), decoded);
    for (const InputEvent& e : decoded) queue.push_back(e);
    decoded.clear();
  }

  // Hands decoded input to the keyboard and the mouse driver (which queues mouse events,
  // so a quick click is seen press and release). While the notice of a too small terminal
  // shows, keys and mouse reports do nothing and are not kept; Ctrl-C still acts.
  bool Deliver() {
    if (queue.empty()) return false;
    bool any = false;
    for (const InputEvent& e : queue) {
      if (e.kind == InputEvent::Kind::kBreak) {
        DeliverBreak();
      } else if (e.kind == InputEvent::Kind::kSuspend) {
        Suspend();
        continue;
      } else if (renderer.small) {
        continue;
      } else if (e.kind == InputEvent::Kind::kKey) {
        DeliverKey(e.key);
      } else {
        DeliverMouse(e.column, e.row, e.buttons);
      }
      any = true;
    }
    queue.clear();
    if (any) NoteActivity(idle);
    return any;
  }

  void ActOnSignals() {
    SignalNotes notes = TakeSignalNotes();
    if (notes.terminate) {
      endingBySignal = true;
      NoteReason("interrupted");
      Halt(255);
    }
    if (notes.interrupt) DeliverBreak();
    if (notes.resized || notes.continued) {
      int width, height;
      TerminalSize(width, height);
      Resize(renderer, width, height);
      tailHeight = -1;
      lastWordsReady = false;
      // A release may have been lost (dropped with the input at a stop, or sent while the
      // notice showed): no button counts as held.
      ReleaseButtons(decoder);
      ReleaseMouseButtons();
    }
    if (notes.continued) allMotion = false;  // raw mode came back with button tracking
  }
};

// Standard input and output where both are the terminal; else, as interactive tools used in
// pipes do, the controlling terminal for what is not. False where there is none.
bool ChooseTerminal() {
  terminalIn = STDIN_FILENO;
  terminalOut = STDOUT_FILENO;
  linesToOutput = false;
  if (isatty(terminalIn) && isatty(terminalOut)) return true;
  int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return false;
  if (!isatty(tty)) {
    close(tty);
    return false;
  }
  if (!isatty(terminalIn)) terminalIn = tty;
  linesToOutput = !isatty(terminalOut);
  terminalOut = tty;
  return true;
}

void RestoreAtExit() {
  EndTerminal();
}

}  // namespace

Backend* StartTerminal(std::string& error) {
  if (!ChooseTerminal()) {
    error = "needs a terminal";
    return nullptr;
  }
  static TerminalBackend instance;
  TerminalBackend& b = instance;
  if (!LoadCaps(std::getenv("TERM"), terminalOut, b.caps, error)) return nullptr;
  int width, height;
  TerminalSize(width, height);
  SetUpRenderer(b.renderer, b.caps, width, height);
  // Room for a whole screen drawn at once, kept from the start: the screen that reports
  // running out of memory needs no more.
  b.out.reserve(kOutputRoom);
  b.decoder.codeSet = b.caps.codeSet;
  b.decoder.escapeWait = EscapeWaitFrom(std::getenv("ESCDELAY"));
  b.decoder.keys = ReadKeyStrings(b.caps.keys);
  // Keypad-transmit mode as curses sets it: the description's key strings are that mode's.
  std::string enter = b.caps.enacs + b.caps.smkx + b.caps.civis;
  std::string leave = b.caps.rmkx;
  // Where the description says nothing of the mouse, the probe's answer decides (the driver's
  // reset asks).
  if (b.caps.mouse && b.caps.mouseDescribed) {
    b.mouseOn = true;
    enter += kMouseReportingOn;
    leave += kAllMotionReset;
    leave += kMouseReportingOff;
  }
  if (b.caps.xtermLike) {
    enter += kAltSendsEscOn;
    leave += kAltSendsEscRestore;
  }
  if (!SaveModes(terminalIn, terminalOut, enter, leave)) {
    error = "the terminal's modes cannot be read";
    return nullptr;
  }
  if (!InstallSignalHandlers()) {
    error = "no pipe for the signal handlers";
    return nullptr;
  }
  b.control = SavedControlCharacters();
  b.decoder.interrupt = b.control.interrupt;
  b.decoder.suspend = b.control.suspend;
  SetLeaveTail(b.caps.sgr0 + b.caps.cnorm);
  EnterRawMode();
  // With the first screen, once raw mode is in force (so that the terminal echoes nothing of
  // the answer), right after its clear: it touches nothing of what was on the screen before.
  b.probe.eightBit = b.caps.codeSet != CodeSet::kUtf8;
  b.renderer.afterClear = ProbeQuery(b.caps);
  std::atexit(RestoreAtExit);
  return &b;
}

}  // namespace devices
