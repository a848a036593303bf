// The terminal's input decoder, fed byte strings and the passing of time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/terminal/input_decoder.h"

namespace {

using devices::Keystroke;
using devices::terminal::Clock;
using devices::terminal::InputDecoder;
using devices::terminal::InputEvent;
using Kind = InputEvent::Kind;
using namespace std::chrono_literals;

const Clock::time_point kT0 = Clock::time_point{} + 1000s;

InputEvent Key(std::uint8_t c, std::uint8_t scan = 0) {
  return {Kind::kKey, {c, scan}, 0, 0, 0};
}
InputEvent Ext(std::uint8_t scan) {
  return Key(0, scan);
}
InputEvent Mouse(int column, int row, std::uint8_t buttons) {
  return {Kind::kMouse, {}, column, row, buttons};
}
InputEvent Break() {
  return {Kind::kBreak, {}, 0, 0, 0};
}

std::string Describe(const std::vector<InputEvent>& events) {
  std::string s;
  char buf[64];
  for (const InputEvent& e : events) {
    if (e.kind == Kind::kKey)
      std::snprintf(buf, sizeof buf, "key(%u,0x%02X) ", e.key.character, e.key.scan);
    else if (e.kind == Kind::kMouse)
      std::snprintf(buf, sizeof buf, "mouse(%d,%d,%u) ", e.column, e.row, e.buttons);
    else
      std::snprintf(buf, sizeof buf, "break ");
    s += buf;
  }
  return s;
}

// Feeds the bytes at once, then lets enough time pass for any waiting Esc.
std::vector<InputEvent> Decode(const std::string& bytes, InputDecoder d = {}) {
  std::vector<InputEvent> out;
  Feed(d, bytes, kT0, out);
  Tick(d, kT0 + 100ms, out);
  return out;
}

struct KeyCase {
  const char* name;
  std::string bytes;
  std::vector<InputEvent> events;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << c.name;
}

class KeySequences : public testing::TestWithParam<KeyCase> {};

TEST_P(KeySequences, GiveTheirKeystrokes) {
  const KeyCase& c = GetParam();
  EXPECT_EQ(Describe(Decode(c.bytes)), Describe(c.events)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeySequences,
    testing::Values(
        KeyCase{"arrows, normal mode",
                "\x1b[A\x1b[B\x1b[D\x1b[C",
                {Ext(0x48), Ext(0x50), Ext(0x4B), Ext(0x4D)}},
        KeyCase{"arrows, application mode",
                "\x1bOA\x1bOB\x1bOD\x1bOC",
                {Ext(0x48), Ext(0x50), Ext(0x4B), Ext(0x4D)}},
        KeyCase{"arrows with modifiers", "\x1b[1;5A\x1b[1;3D", {Ext(0x48), Ext(0x4B)}},
        KeyCase{"home and end, every form",
                "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
                {Ext(0x47), Ext(0x4F), Ext(0x47), Ext(0x4F), Ext(0x47), Ext(0x4F), Ext(0x47),
                 Ext(0x4F)}},
        KeyCase{"ins del pgup pgdn",
                "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
                {Ext(0x52), Ext(0x53), Ext(0x49), Ext(0x51)}},
        KeyCase{"F1 to F4, SS3",
                "\x1bOP\x1bOQ\x1bOR\x1bOS",
                {Ext(0x3B), Ext(0x3C), Ext(0x3D), Ext(0x3E)}},
        KeyCase{"F1 to F10, CSI numbers",
                "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
                {Ext(0x3B), Ext(0x3C), Ext(0x3D), Ext(0x3E), Ext(0x3F), Ext(0x40), Ext(0x41),
                 Ext(0x42), Ext(0x43), Ext(0x44)}},
        KeyCase{"F1 to F5, Linux console", "\x1b[[A\x1b[[E", {Ext(0x3B), Ext(0x3F)}},
        KeyCase{"enter, tab, both backspaces",
                "\r\t\x7f\x08",
                {Key(13, 0x1C), Key(9, 0x0F), Key(8, 0x0E), Key(8, 0x0E)}},
        KeyCase{"shift-tab", "\x1b[Z", {Ext(0x0F)}},
        KeyCase{"plain text", "aZ1 ~", {Key('a'), Key('Z'), Key('1'), Key(' '), Key('~')}},
        KeyCase{"control letters", "\x01\x1a", {Key(1), Key(26)}},
        KeyCase{"German letters as code page 437",
                "äöüßÄÖÜ",
                {Key(0x84), Key(0x94), Key(0x81), Key(0xE1), Key(0x8E), Key(0x99), Key(0x9A)}},
        KeyCase{"a character the code page lacks is dropped", "€x", {Key('x')}},
        KeyCase{"a stray continuation byte is dropped", "\x80y", {Key('y')}},
        KeyCase{"Alt+letter, either case",
                "\x1b"
                "a\x1bZ\x1bq\x1bM",
                {Ext(0x1E), Ext(0x2C), Ext(0x10), Ext(0x32)}},
        KeyCase{"Alt+digit",
                "\x1b"
                "1\x1b"
                "0",
                {Ext(0x78), Ext(0x81)}},
        KeyCase{"Alt with another key gives the key", "\x1b-\x1bä", {Key('-'), Key(0x84)}},
        KeyCase{"unknown sequences are dropped", "\x1b[I\x1b[?1;2c\x1bOzk", {Key('k')}},
        KeyCase{"Ctrl-C is Ctrl-Break",
                "a\x03"
                "b",
                {Key('a'), Break(), Key('b')}},
        KeyCase{"Esc Esc", "\x1b\x1b", {Key(27, 0x01), Key(27, 0x01)}},
        KeyCase{"Esc before a sequence", "\x1b\x1b[A", {Key(27, 0x01), Ext(0x48)}}),
    [](const testing::TestParamInfo<KeyCase>& info) {
      std::string n;
      for (const char* p = info.param.name; *p; ++p)
        n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return n;
    });

TEST(EscapeTiming, LoneEscActsAfterTheWaitAndNotBefore) {
  InputDecoder d;
  std::vector<InputEvent> out;
  Feed(d, "\x1b", kT0, out);
  EXPECT_TRUE(out.empty());
  ASSERT_TRUE(Deadline(d).has_value());
  EXPECT_EQ(*Deadline(d), kT0 + 25ms);
  Tick(d, kT0 + 24ms, out);
  EXPECT_TRUE(out.empty());
  Tick(d, kT0 + 25ms, out);
  EXPECT_EQ(Describe(out), Describe({Key(27, 0x01)}));
  EXPECT_FALSE(Deadline(d).has_value());
}

TEST(EscapeTiming, SequenceSplitAcrossReadsIsOneKey) {
  InputDecoder d;
  std::vector<InputEvent> out;
  Feed(d, "\x1b", kT0, out);
  Feed(d, "[", kT0 + 5ms, out);
  Tick(d, kT0 + 20ms, out);
  Feed(d, "A", kT0 + 22ms, out);
  EXPECT_EQ(Describe(out), Describe({Ext(0x48)}));
}

TEST(EscapeTiming, LetterAfterTheWaitIsEscThenTheLetter) {
  InputDecoder d;
  std::vector<InputEvent> out;
  Feed(d, "\x1b", kT0, out);
  Feed(d, "a", kT0 + 40ms, out);  // no Tick in between: the Esc has still expired
  EXPECT_EQ(Describe(out), Describe({Key(27, 0x01), Key('a')}));
}

TEST(EscapeTiming, UnfinishedSequenceOnTimeoutIsEscAndTheRestAsTyped) {
  EXPECT_EQ(Describe(Decode("\x1b[")), Describe({Key(27, 0x01), Key('[')}));
  EXPECT_EQ(Describe(Decode("\x1bO")), Describe({Ext(0x18)}));  // Alt+O
  EXPECT_EQ(Describe(Decode("\x1b[1;")), Describe({Key(27, 0x01), Key('['), Key('1'), Key(';')}));
}

TEST(EscapeTiming, UnfinishedUtf8WaitsThenIsDropped) {
  InputDecoder d;
  std::vector<InputEvent> out;
  Feed(d, "\xc3", kT0, out);
  EXPECT_TRUE(out.empty());
  Feed(d, "\xa4", kT0 + 1ms, out);
  EXPECT_EQ(Describe(out), Describe({Key(0x84)}));
  out.clear();
  Feed(d, "\xe2\x82", kT0 + 2ms, out);
  Tick(d, kT0 + 50ms, out);
  EXPECT_TRUE(out.empty());
  Feed(d, "k", kT0 + 60ms, out);
  EXPECT_EQ(Describe(out), Describe({Key('k')}));
}

TEST(Latin1Input, HighBytesAreLatin1WhenTheLocaleIsNotUtf8) {
  InputDecoder d;
  d.utf8 = false;
  EXPECT_EQ(Describe(Decode("\xe4\xdf\xd6", d)), Describe({Key(0x84), Key(0xE1), Key(0x99)}));
}

TEST(TerminfoKeys, DescriptionStringsComeFirstAndWaitForTheirRest) {
  InputDecoder d;
  d.keys = {{"\x1bXY", Keystroke{0, 0x3F}}, {"\x1b[A", Keystroke{0, 0x50}}};
  std::vector<InputEvent> out;
  Feed(d, "\x1bX", kT0, out);
  EXPECT_TRUE(out.empty());  // could become the F5 string
  Feed(d, "Y\x1b[A", kT0 + 1ms, out);
  EXPECT_EQ(Describe(out), Describe({Ext(0x3F), Ext(0x50)}));
  out.clear();
  Feed(d, "\x1bX", kT0 + 2ms, out);
  Tick(d, kT0 + 40ms, out);
  EXPECT_EQ(Describe(out), Describe({Ext(0x2D)}));  // Alt+X after all
}

TEST(MouseReports, SgrPressDragRelease) {
  EXPECT_EQ(Describe(Decode("\x1b[<0;10;5M\x1b[<32;11;5M\x1b[<32;12;6M\x1b[<0;12;6m")),
            Describe({Mouse(10, 5, 1), Mouse(11, 5, 1), Mouse(12, 6, 1), Mouse(12, 6, 0)}));
}

TEST(MouseReports, SgrRightAndBothButtons) {
  EXPECT_EQ(Describe(Decode("\x1b[<2;3;4M\x1b[<0;3;4M\x1b[<2;3;4m\x1b[<0;3;4m")),
            Describe({Mouse(3, 4, 2), Mouse(3, 4, 3), Mouse(3, 4, 1), Mouse(3, 4, 0)}));
}

TEST(MouseReports, WheelIsIgnoredAndPositionsStayOnTheScreen) {
  EXPECT_EQ(Describe(Decode("\x1b[<64;5;5M\x1b[<65;5;5M\x1b[<0;120;40M\x1b[<0;120;40m")),
            Describe({Mouse(80, 25, 1), Mouse(80, 25, 0)}));
}

TEST(MouseReports, ClassicEncoding) {
  std::string press = "\x1b[M" + std::string{char(32 + 0), char(32 + 10), char(32 + 5)};
  std::string drag = "\x1b[M" + std::string{char(32 + 32), char(32 + 11), char(32 + 5)};
  std::string release = "\x1b[M" + std::string{char(32 + 3), char(32 + 11), char(32 + 5)};
  std::string right = "\x1b[M" + std::string{char(32 + 2), char(32 + 1), char(32 + 1)};
  EXPECT_EQ(Describe(Decode(press + drag + release + right)),
            Describe({Mouse(10, 5, 1), Mouse(11, 5, 1), Mouse(11, 5, 0), Mouse(1, 1, 2)}));
}

TEST(MouseReports, ReportSplitAcrossReads) {
  InputDecoder d;
  std::vector<InputEvent> out;
  Feed(d, "\x1b[<0;7", kT0, out);
  Feed(d, ";9M", kT0 + 2ms, out);
  std::string classic = "\x1b[M" + std::string{char(32 + 3), char(32 + 7)};
  Feed(d, classic, kT0 + 3ms, out);
  Feed(d, std::string{char(32 + 9)}, kT0 + 4ms, out);
  EXPECT_EQ(Describe(out), Describe({Mouse(7, 9, 1), Mouse(7, 9, 0)}));
}

}  // namespace
