// libFuzzer target: the terminal input decoder over arbitrary bytes that arrive in bursts, each
// at its own time. Every burst is fed whole; then again split where the input says, the pieces
// coming a little apart (never as long as the Esc wait), with extra looks at the clock between
// bursts; then again one byte at a time. All three must give the same events; no unfinished
// input may grow without bound or wait past its deadline; every mouse event lies inside the
// 80x25 screen.
//
// Input: a flags byte (bits 0-1: the code set of typed text, bit 2: the terminal has key
// strings), the Esc wait in milliseconds less one (as ESCDELAY gives it), then bursts until the
// input ends. A burst: the milliseconds since the previous one, its length, its bytes, a count
// of cuts (low 3 bits) and of extra ticks (next 2 bits), then two bytes per cut (where, modulo
// the length; the milliseconds before the rest comes, modulo the Esc wait) and one per tick
// (milliseconds into the gap).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "devices/scan_codes.h"
#include "devices/terminal/input_decoder.h"

namespace {

using devices::Keystroke;
using devices::terminal::Clock;
using devices::terminal::InputDecoder;
using devices::terminal::InputEvent;
using std::chrono::milliseconds;

// Far more than the longest sequence anyone sends (an SGR mouse report is under 20 bytes).
constexpr std::size_t kMaxPending = 64;

struct Burst {
  milliseconds gap{0};
  std::string bytes;
  struct Cut {
    std::size_t at;
    milliseconds delay;  // before the bytes from 'at' on come
  };
  std::vector<Cut> cuts;            // ascending, inside the burst
  std::vector<milliseconds> ticks;  // ascending, inside the gap before the burst
};

struct Input {
  devices::terminal::CodeSet codeSet = devices::terminal::CodeSet::kUtf8;
  milliseconds escapeWait{0};
  bool keyStrings = false;
  std::vector<Burst> bursts;
};

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  bool empty() const { return size == 0; }
  std::uint8_t Byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
};

Input Parse(const std::uint8_t* data, std::size_t size) {
  Reader r{data, size};
  Input in;
  std::uint8_t flags = r.Byte();
  in.codeSet = static_cast<devices::terminal::CodeSet>(flags & 3);
  in.keyStrings = (flags & 4) != 0;
  // At 0 (ESCDELAY=0) nothing waits, so a split sequence falls apart by request.
  in.escapeWait = milliseconds(1 + r.Byte());
  while (!r.empty()) {
    Burst b;
    b.gap = milliseconds(r.Byte());
    std::size_t length = std::min<std::size_t>(r.Byte(), r.size);
    b.bytes.assign(reinterpret_cast<const char*>(r.data), length);
    r.data += length;
    r.size -= length;
    std::uint8_t counts = r.Byte();
    int cuts = counts & 7, ticks = (counts >> 3) & 3;
    for (int i = 0; i < cuts; ++i) {
      std::size_t at = r.Byte();
      milliseconds delay(r.Byte() % in.escapeWait.count());
      if (!b.bytes.empty()) b.cuts.push_back({at % b.bytes.size(), delay});
    }
    for (int i = 0; i < ticks; ++i)
      if (b.gap.count() > 0) b.ticks.push_back(milliseconds(r.Byte() % b.gap.count()));
    std::sort(b.cuts.begin(), b.cuts.end(),
              [](const Burst::Cut& x, const Burst::Cut& y) { return x.at < y.at; });
    std::sort(b.ticks.begin(), b.ticks.end());
    in.bursts.push_back(std::move(b));
  }
  return in;
}

// Key strings as an xterm's description gives them, with one that is a prefix of another.
std::vector<devices::terminal::KeyString> KeyStrings() {
  namespace scan = devices::scan;
  const std::pair<const char*, Keystroke> strings[] = {
      {"\x1bOP", {0, scan::F(1)}},         {"\x1bOQ", {0, scan::F(2)}},
      {"\x1b[15~", {0, scan::F(5)}},       {"\x1b[17~", {0, scan::F(6)}},
      {"\x1b[1;2P", {0, scan::ShiftF(1)}}, {"\x1b[H", {0, scan::kHome}},
      {"\x1b[2~", {0, scan::kIns}},        {"\x1b[3~", {0, scan::kDel}},
      {"\x1b[Z", {0, scan::kShiftTab}},    {"\x1bOA", {0, scan::kUp}}};
  std::vector<devices::terminal::KeyString> keys;
  for (const auto& [bytes, key] : strings) keys.push_back({bytes, key});
  return keys;
}

[[noreturn]] void Fail(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "input_decoder_fuzz: %s\n%s\n", what, detail.c_str());
  std::abort();
}

std::string Describe(const std::vector<InputEvent>& events) {
  std::string s;
  char buf[64];
  for (const InputEvent& e : events) {
    switch (e.kind) {
      case InputEvent::Kind::kKey:
        std::snprintf(buf, sizeof buf, "key %u/%02X\n", e.key.character, e.key.scan);
        break;
      case InputEvent::Kind::kMouse:
        std::snprintf(buf, sizeof buf, "mouse %d,%d buttons %u\n", e.column, e.row, e.buttons);
        break;
      case InputEvent::Kind::kBreak:
        std::snprintf(buf, sizeof buf, "break\n");
        break;
      case InputEvent::Kind::kSuspend:
        std::snprintf(buf, sizeof buf, "suspend\n");
        break;
    }
    s += buf;
  }
  return s;
}

bool Same(const InputEvent& a, const InputEvent& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case InputEvent::Kind::kKey:
      return a.key.character == b.key.character && a.key.scan == b.key.scan;
    case InputEvent::Kind::kMouse:
      return a.column == b.column && a.row == b.row && a.buttons == b.buttons;
    case InputEvent::Kind::kBreak:
    case InputEvent::Kind::kSuspend:
      return true;
  }
  return false;
}

void CheckState(const InputDecoder& d) {
  if (d.pending.size() > kMaxPending)
    Fail("unfinished input grew past its bound", std::to_string(d.pending.size()) + " bytes");
  if (d.pending.empty() != !devices::terminal::Deadline(d).has_value())
    Fail("a deadline without waiting input, or waiting input without a deadline");
}

void CheckEvents(const std::vector<InputEvent>& events) {
  for (const InputEvent& e : events) {
    if (e.kind != InputEvent::Kind::kMouse) continue;
    if (e.column < 1 || e.column > 80 || e.row < 1 || e.row > 25)
      Fail("a mouse event outside the 80x25 screen", Describe({e}));
    if (e.buttons > 3) Fail("a mouse event with buttons a two-button mouse lacks", Describe({e}));
  }
}

enum class Split { kWhole, kCuts, kBytes };

std::vector<InputEvent> Decode(const Input& in, Split split) {
  InputDecoder d;
  d.codeSet = in.codeSet;
  d.escapeWait = in.escapeWait;
  if (in.keyStrings) d.keys = KeyStrings();
  std::vector<InputEvent> events;
  Clock::time_point now{std::chrono::hours(1)};
  for (const Burst& b : in.bursts) {
    if (split == Split::kCuts)
      for (milliseconds t : b.ticks) {
        devices::terminal::Tick(d, now + t, events);
        CheckState(d);
      }
    now += b.gap;
    // Pieces and the delay before each; an empty piece is no read at all.
    std::vector<std::pair<std::string_view, milliseconds>> pieces;
    std::string_view bytes = b.bytes;
    if (split == Split::kWhole) {
      pieces.push_back({bytes, milliseconds(0)});
    } else if (split == Split::kCuts) {
      std::size_t from = 0;
      milliseconds delay(0);
      for (const Burst::Cut& cut : b.cuts) {
        if (cut.at == from) continue;
        pieces.push_back({bytes.substr(from, cut.at - from), delay});
        from = cut.at;
        delay = cut.delay;
      }
      pieces.push_back({bytes.substr(from), delay});
    } else {
      for (std::size_t i = 0; i < bytes.size(); ++i)
        pieces.push_back({bytes.substr(i, 1), milliseconds(0)});
    }
    for (auto [piece, delay] : pieces) {
      if (piece.empty()) continue;
      now += delay;
      devices::terminal::Feed(d, piece, now, events);
      CheckState(d);
    }
  }
  // The input ends: once its deadline passes, nothing may be left waiting.
  if (auto deadline = devices::terminal::Deadline(d)) {
    devices::terminal::Tick(d, *deadline, events);
    if (!d.pending.empty()) Fail("input still waits after its deadline", d.pending);
  }
  CheckEvents(events);
  return events;
}

void ExpectSame(const std::vector<InputEvent>& a, const std::vector<InputEvent>& b,
                const char* what) {
  bool same = a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), Same);
  if (!same) Fail(what, "whole:\n" + Describe(a) + "split:\n" + Describe(b));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in = Parse(data, size);
  std::vector<InputEvent> whole = Decode(in, Split::kWhole);
  ExpectSame(whole, Decode(in, Split::kCuts), "split at the cuts, the events differ");
  ExpectSame(whole, Decode(in, Split::kBytes), "fed one byte at a time, the events differ");
  return 0;
}
