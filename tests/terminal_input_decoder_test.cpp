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

// Drives the input decoder without a terminal or a real clock: bytes go in through Feed with a
// time, Tick lets time pass, and finished events are appended to a vector. Times are offsets from
// this fixed point, so the Esc wait can be tested to the millisecond. Decode and DecodeInPieces
// wrap this for one byte string, whole or split, and Describe turns events into text for
// comparison. The decoder keeps state between calls, such as unfinished bytes and held buttons, so
// tests spanning several reads use one InputDecoder with times that never go back.
const Clock::time_point kT0 = Clock::time_point{} + 1000s;

// Plain characters are expected with scan code 0. Enter (13, 0x1C), Esc (27, 0x01) and the keypad
// characters carry their scan code as well, so there it has to be given.
InputEvent Key(std::uint8_t c, std::uint8_t scan = 0) {
  return {Kind::kKey, {c, scan}, 0, 0, 0};
}
// A key that types no character has character 0 and is told apart by its scan code alone, as 0x48
// is for the up arrow.
InputEvent Ext(std::uint8_t scan) {
  return Key(0, scan);
}
// Columns and rows count from 1, up to 80 and 25. The buttons are those held after the event: 1
// left, 2 right, 3 both, 0 none.
InputEvent Mouse(int column, int row, std::uint8_t buttons) {
  return {Kind::kMouse, {}, column, row, buttons};
}
InputEvent Break() {
  return {Kind::kBreak, {}, 0, 0, 0};
}

// Writes only the fields that matter for the kind of event, so two lists are equal when their
// texts are. Comparing texts needs no operator== for InputEvent and shows a failure in readable
// form.
std::string Describe(const std::vector<InputEvent>& events) {
  std::string s;
  char buf[64];
  for (const InputEvent& e : events) {
    if (e.kind == Kind::kKey)
      std::snprintf(buf, sizeof buf, "key(%u,0x%02X) ", e.key.character, e.key.scan);
    else if (e.kind == Kind::kMouse)
      std::snprintf(buf, sizeof buf, "mouse(%d,%d,%u) ", e.column, e.row, e.buttons);
    else if (e.kind == Kind::kBreak)
      std::snprintf(buf, sizeof buf, "break ");
    else
      std::snprintf(buf, sizeof buf, "suspend ");
    s += buf;
  }
  return s;
}

// Feeds the bytes at once, then lets enough time pass for any waiting Esc.
std::vector<InputEvent> Decode(const std::string& bytes, InputDecoder d = {}) {
  std::vector<InputEvent> out;
  Feed(d, bytes, kT0, out);
  // One second is far beyond the default wait of 100 ms, so whatever is still unfinished gets
  // resolved here. The decoder was passed by value: a caller's settings apply, but its own decoder
  // does not change.
  Tick(d, kT0 + 1s, out);
  return out;
}

struct KeyCase {
  const char* name;
  std::string bytes;
  std::vector<InputEvent> events;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// KeyCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << c.name;
}

// GoogleTest allows only letters, digits and underscores in these names and wants them unique
// within a suite. Two cases whose names differ only in punctuation would clash: "a-b" and "a b"
// both become a_b.
std::string CaseName(const testing::TestParamInfo<KeyCase>& info) {
  std::string n;
  for (const char* p = info.param.name; *p; ++p)
    n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
}

// Shared by the plain keys and the modifier cases. The modifier parameter is 1 plus a sum of Shift
// 1, Alt 2, Ctrl 4 and Meta 8. So 1;6P is F1 with Shift and Ctrl (6 = 1 + 1 + 4) and gives the
// Ctrl code 0x5E, while 1;7P has Alt and Ctrl and gives the Alt code 0x68. Parameters such as 17
// or 40 are no modifiers, so 1;40R is a cursor report and no F3.
class KeySequences : public testing::TestWithParam<KeyCase> {};

TEST_P(KeySequences, GiveTheirKeystrokes) {
  const KeyCase& c = GetParam();
  EXPECT_EQ(Describe(Decode(c.bytes)), Describe(c.events)) << c.name;
}

// Some literals are split because a hex escape takes in every hex digit that follows: "\x1b"
// joined to an a would be read as one longer escape. An Esc that cannot begin a sequence with what
// follows is a key of its own, and the bytes after it are read afresh, so a mouse report behind it
// still counts.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeySequences,
    testing::Values(
        KeyCase{"arrows, normal mode",
                "\x1b[A\x1b[B\x1b[D\x1b[C",
                {Ext(0x48), Ext(0x50), Ext(0x4B), Ext(0x4D)}},
        KeyCase{"arrows, application mode",
                "\x1bOA\x1bOB\x1bOD\x1bOC",
                {Ext(0x48), Ext(0x50), Ext(0x4B), Ext(0x4D)}},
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
        KeyCase{"Esc before a mouse report", "\x1b\x1b[<0;3;4M", {Key(27, 0x01), Mouse(3, 4, 1)}},
        KeyCase{"Esc before what is no sequence",
                "\x1b\x1b[\x01",
                {Key(27, 0x01), Key(27, 0x01), Key('['), Key(1)}},
        KeyCase{"Esc O before what makes no key is Alt+O", "\x1bO\x03", {Ext(0x18), Break()}}),
    CaseName);

// Shift, Ctrl and Alt with the function and cursor keys, in the forms terminals send them.
INSTANTIATE_TEST_SUITE_P(
    Modifiers, KeySequences,
    testing::Values(
        KeyCase{"F1 with Shift, Ctrl, Alt",
                "\x1b[1;2P\x1b[1;5P\x1b[1;3P",
                {Ext(0x54), Ext(0x5E), Ext(0x68)}},
        KeyCase{"F2 to F4 with modifiers",
                "\x1b[1;2Q\x1b[1;5R\x1b[1;3S",
                {Ext(0x55), Ext(0x60), Ext(0x6B)}},
        KeyCase{"F5 to F10, numbered with a modifier",
                "\x1b[15;2~\x1b[17;5~\x1b[18;2~\x1b[19;5~\x1b[20;3~\x1b[21;3~\x1b[21;2~",
                {Ext(0x58), Ext(0x63), Ext(0x5A), Ext(0x65), Ext(0x70), Ext(0x71), Ext(0x5D)}},
        KeyCase{
            "F1 to F4 numbered with a modifier", "\x1b[11;2~\x1b[14;5~", {Ext(0x54), Ext(0x61)}},
        KeyCase{"F11 and F12, alone and with modifiers",
                "\x1b[23~\x1b[24~\x1b[23;2~\x1b[24;2~\x1b[23;5~\x1b[24;5~\x1b[23;3~\x1b[24;3~",
                {Ext(0x85), Ext(0x86), Ext(0x87), Ext(0x88), Ext(0x89), Ext(0x8A), Ext(0x8B),
                 Ext(0x8C)}},
        KeyCase{"SS3 with a modifier",
                "\x1bO2P\x1bO5Q\x1bO3R\x1bO1;2S",
                {Ext(0x54), Ext(0x5F), Ext(0x6A), Ext(0x57)}},
        KeyCase{"cursor keys with Ctrl",
                "\x1b[1;5A\x1b[1;5B\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F\x1b[5;5~\x1b[6;5~"
                "\x1b[2;5~\x1b[3;5~",
                {Ext(0x8D), Ext(0x91), Ext(0x73), Ext(0x74), Ext(0x77), Ext(0x75), Ext(0x84),
                 Ext(0x76), Ext(0x92), Ext(0x93)}},
        KeyCase{"cursor keys with Alt",
                "\x1b[1;3A\x1b[1;3B\x1b[1;3D\x1b[1;3C\x1b[1;3H\x1b[1;3F\x1b[5;3~\x1b[6;3~"
                "\x1b[2;3~\x1b[3;3~",
                {Ext(0x98), Ext(0xA0), Ext(0x9B), Ext(0x9D), Ext(0x97), Ext(0x9F), Ext(0x99),
                 Ext(0xA1), Ext(0xA2), Ext(0xA3)}},
        KeyCase{"cursor keys with Shift are the plain keys",
                "\x1b[1;2A\x1b[1;2D\x1b[1;2H\x1b[5;2~\x1b[3;2~",
                {Ext(0x48), Ext(0x4B), Ext(0x47), Ext(0x49), Ext(0x53)}},
        KeyCase{"Alt before Ctrl before Shift, Meta as Alt",
                "\x1b[1;6P\x1b[1;7P\x1b[1;4P\x1b[1;8P\x1b[1;9P\x1b[1;13A",
                {Ext(0x5E), Ext(0x68), Ext(0x68), Ext(0x68), Ext(0x68), Ext(0x98)}},
        KeyCase{"Alt as an Esc before the key",
                "\x1b\x1b[A\x1b\x1bOP\x1b\x1b[11~\x1b\x1b[6~",
                {Ext(0x98), Ext(0x68), Ext(0x68), Ext(0xA1)}},
        KeyCase{"rxvt and Linux console forms",
                "\x1b[a\x1b[d\x1bOa\x1bOc\x1b[7^\x1b[8$\x1b[11^\x1b[25~\x1b[34~\x1b[2^"
                "\x1b[23$\x1b[26^",
                {Ext(0x48), Ext(0x4B), Ext(0x8D), Ext(0x74), Ext(0x77), Ext(0x4F), Ext(0x5E),
                 Ext(0x56), Ext(0x5D), Ext(0x92), Ext(0x87), Ext(0x61)}},
        KeyCase{"keypad Enter", "\x1bOM\x1bO3M", {Key(13, 0x1C), Ext(0xA6)}},
        KeyCase{"the keypad in keypad-transmit mode types its characters",
                "\x1bOp\x1bOq\x1bOw\x1bOy\x1bOj\x1bOk\x1bOm\x1bOn\x1bOo\x1bOX",
                {Key('0', 0x52), Key('1', 0x4F), Key('7', 0x47), Key('9', 0x49), Key('*', 0x37),
                 Key('+', 0x4E), Key('-', 0x4A), Key('.', 0x53), Key('/', 0x35), Key('=')}},
        KeyCase{"shift-tab with Ctrl", "\x1b[1;5Z", {Ext(0x94)}},
        KeyCase{"reports that look like keys are none", "\x1b[12;40R\x1b[1;40R\x1b[1;17A", {}}),
    CaseName);

// Feeds the bytes in pieces of the given sizes (the last piece takes the rest), a millisecond
// apart, then lets enough time pass for any waiting Esc.
std::vector<InputEvent> DecodeInPieces(const std::string& bytes,
                                       const std::vector<std::size_t>& sizes, InputDecoder d = {}) {
  std::vector<InputEvent> out;
  std::size_t at = 0;
  auto t = kT0;
  for (std::size_t size : sizes) {
    // The sizes may ask for more than the sample holds. Near its end the first pieces already use
    // it up, and substr throws when its start lies past the end.
    if (at >= bytes.size()) break;
    Feed(d, std::string_view(bytes).substr(at, size), t, out);
    at += size;
    t += 1ms;
    // Ticks after each piece as a real wait loop would. The gap of 1 ms is far below the Esc wait,
    // so no split may make an Esc expire.
    Tick(d, t, out);
  }
  // The decoder must get every byte even when the sizes add up to less than the sample, otherwise
  // the comparison with the undivided input would mean nothing.
  if (at < bytes.size()) Feed(d, std::string_view(bytes).substr(at), t, out);
  Tick(d, t + 1s, out);
  return out;
}

// Input that mixes every kind of sequence; however the reads split it, the events are the same.
TEST(Splitting, EveryWayOfSplittingGivesTheSameEvents) {
  // The samples hold the places where a cut could do harm: Esc before a letter or another
  // sequence, the two bytes of ä, a sequence over the length limit with its final byte, and one
  // broken off by Ctrl-C. The last has a classic mouse report whose column byte is 132, outside
  // ASCII, which must not be taken for text.
  const std::string samples[] = {
      "a\x1b[1;5A\x1b\x1b[B\x1bOP\x1bO2Q\x1b[15;3~\x1b[<0;90;3M\x1b[<0;10;5m\x1b"
      "b\xc3\xa4\x1b[Z",
      "\x1b[" + std::string(40, '1') + "~x\x1b[<0;3;4M\x1b[" + std::string(33, ';') + "\x03y",
      "\x1b[M" + std::string{char(32), char(32 + 100), char(32 + 5)} + "\x1b\x1b[<0;2;2M\x1b[2$",
  };
  for (const std::string& sample : samples) {
    // The undivided input is the reference, so this test shows only that splitting changes
    // nothing; whether the events themselves are right is left to the key and mouse tests.
    std::string whole = Describe(Decode(sample));
    EXPECT_EQ(Describe(DecodeInPieces(sample, std::vector<std::size_t>(sample.size(), 1))), whole)
        << "byte by byte";
    // The first cut falls at every position in turn and the second 1, 3 or 7 bytes later, which
    // gives up to three pieces.
    for (std::size_t first = 1; first < sample.size(); ++first)
      for (std::size_t second : {std::size_t{1}, std::size_t{3}, std::size_t{7}})
        EXPECT_EQ(Describe(DecodeInPieces(sample, {first, second})), whole)
            << "split after " << first << " and " << first + second;
  }
}

TEST(Splitting, AnOverlongSequenceIsDroppedWholeUpToItsFinalByte) {
  // The leading zeros do not change the number, so this is still CSI 2 ~, the Ins key. With 31
  // zeros and the 2 it has exactly as many parameter bytes as are accepted.
  std::string longest = "\x1b[" + std::string(31, '0') + "2~";  // 32 parameter bytes: a key
  EXPECT_EQ(Describe(Decode(longest)), Describe({Ext(0x52)}));
  // With 41 parameter bytes this is over the limit. It must vanish up to and including the ~, so
  // that no zeros are typed and only the x remains.
  std::string overlong = "\x1b[" + std::string(40, '0') + "2~";
  EXPECT_EQ(Describe(Decode(overlong + "x")), Describe({Key('x')}));
  // The second piece brings the count to 38 parameter bytes, over the limit, and three more reads
  // follow before the final byte arrives. The decoder has to remember across them that it is
  // dropping a sequence.
  std::vector<std::size_t> pieces = {20, 20, 1, 1, 1};
  EXPECT_EQ(Describe(DecodeInPieces(overlong + "x", pieces)), Describe({Key('x')}));
  // A byte that cannot belong to it ends it and counts.
  EXPECT_EQ(Describe(DecodeInPieces(overlong.substr(0, 38) + "\x03z", {36, 5})),
            Describe({Break(), Key('z')}));
  // One that never ends is given up after the wait; what comes later is typed.
  InputDecoder d;
  std::vector<InputEvent> out;
  Feed(d, overlong.substr(0, 38), kT0, out);
  // The sequence stands at 36 parameter bytes without a final byte. If the tick did not end the
  // dropping, the 1~ fed a second later would be swallowed as its end.
  Tick(d, kT0 + 1s, out);
  Feed(d, "1~", kT0 + 2s, out);
  EXPECT_EQ(Describe(out), Describe({Key('1'), Key('~')}));
}

TEST(EscapeTiming, LoneEscActsAfterTheWaitAndNotBefore) {
  InputDecoder d;
  std::vector<InputEvent> out;
  Feed(d, "\x1b", kT0, out);
  EXPECT_TRUE(out.empty());
  ASSERT_TRUE(Deadline(d).has_value());
  // The deadline is the time of the Esc plus the wait, so a caller can work out how long it may
  // sleep.
  EXPECT_EQ(*Deadline(d), kT0 + 100ms);
  Tick(d, kT0 + 99ms, out);
  EXPECT_TRUE(out.empty());
  // The limit itself counts as expired: nothing at 99 ms, the Esc key at 100 ms. After that
  // nothing is pending and there is no deadline any more.
  Tick(d, kT0 + 100ms, out);
  EXPECT_EQ(Describe(out), Describe({Key(27, 0x01)}));
  EXPECT_FALSE(Deadline(d).has_value());
}

// Over a slow link the bytes of one key come apart; each gap is shorter than the wait.
TEST(EscapeTiming, SequenceWhoseBytesArriveApartIsOneKey) {
  struct Case {
    std::string bytes;
    std::chrono::milliseconds gap;
    std::vector<InputEvent> events;
  };
  // Each gap is under 100 ms, but the sequences take longer as a whole: five gaps of 30 ms make
  // 150 ms, three of 90 ms make 270 ms. They are one key only if the wait starts again with each
  // byte.
  const Case cases[] = {
      {"\x1b[A", 30ms, {Ext(0x48)}},
      {"\x1b[1;5A", 30ms, {Ext(0x8D)}},
      {"\x1bOP", 60ms, {Ext(0x3B)}},
      {"\x1b\x1b[B", 90ms, {Ext(0xA0)}},
      {"\x1b[<0;10;5M", 20ms, {Mouse(10, 5, 1)}},
  };
  for (const Case& c : cases) {
    InputDecoder d;
    std::vector<InputEvent> out;
    auto t = kT0;
    for (char b : c.bytes) {
      Feed(d, std::string(1, b), t, out);
      Tick(d, t + c.gap - 1ms, out);  // the wait for input ends just before the next byte
      t += c.gap;
    }
    Tick(d, t + 1s, out);
    EXPECT_EQ(Describe(out), Describe(c.events)) << c.gap.count() << " ms apart";
  }
}

TEST(EscapeTiming, LetterAfterTheWaitIsEscThenTheLetter) {
  InputDecoder d;
  std::vector<InputEvent> out;
  Feed(d, "\x1b", kT0, out);
  // Feed has to compare the time with the deadline before it looks at the new byte. Otherwise a
  // late read would join the old Esc and the letter into Alt+A, as happens rightly at 99 ms below.
  Feed(d, "a", kT0 + 100ms, out);  // no Tick in between: the Esc has still expired
  EXPECT_EQ(Describe(out), Describe({Key(27, 0x01), Key('a')}));
  out.clear();
  Feed(d, "\x1b", kT0 + 1s, out);
  Feed(d, "a", kT0 + 1s + 99ms, out);
  EXPECT_EQ(Describe(out), Describe({Ext(0x1E)}));  // Alt+A
}

TEST(EscapeTiming, TheWaitIsTheDecodersOwn) {
  InputDecoder d;
  // The two gaps of 250 ms would both break the default wait, and together they exceed even 300
  // ms, so this also shows that the wait runs from the latest byte.
  d.escapeWait = 300ms;
  std::vector<InputEvent> out;
  Feed(d, "\x1b", kT0, out);
  EXPECT_EQ(*Deadline(d), kT0 + 300ms);
  Feed(d, "[", kT0 + 250ms, out);
  Feed(d, "B", kT0 + 500ms, out);
  EXPECT_EQ(Describe(out), Describe({Ext(0x50)}));
  out.clear();
  // The wait may be changed between keys. At 10 ms a gap of 30 ms is too long, so the Esc stands
  // alone and the [A after it is typed as two characters.
  d.escapeWait = 10ms;
  Feed(d, "\x1b", kT0 + 1s, out);
  Feed(d, "[A", kT0 + 1s + 30ms, out);
  EXPECT_EQ(Describe(out), Describe({Key(27, 0x01), Key('['), Key('A')}));
}

TEST(EscapeTiming, EscdelayIsReadAsNcursesReadsIt) {
  using devices::terminal::EscapeWaitFrom;
  using devices::terminal::kEscapeWait;
  EXPECT_EQ(kEscapeWait, 100ms);
  struct Case {
    const char* value;
    std::chrono::milliseconds wait;
  };
  // The number may have leading spaces and a hex prefix (0x20 is 32), and 0 is a valid wait. A
  // value that is unset, empty, negative, too large or followed by other text counts as a whole
  // for nothing and gives the default, so 10ms is 100 ms and not 10.
  const Case cases[] = {
      {nullptr, 100ms},
      {"", 100ms},
      {"250", 250ms},
      {"0", 0ms},
      {"1000", 1000ms},
      {"0x20", 32ms},
      {"-5", 100ms},
      {"abc", 100ms},
      {"10ms", 100ms},
      {" 50", 50ms},
      {"99999999999999999999", 100ms},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EscapeWaitFrom(c.value), c.wait) << (c.value ? c.value : "(unset)");
}

TEST(EscapeTiming, UnfinishedSequenceOnTimeoutIsEscAndTheRestAsTyped) {
  // Esc and [ have no Alt key to stand for, so they come out as two keys. Esc and O do, which is
  // why the next line expects the single key Alt+O.
  EXPECT_EQ(Describe(Decode("\x1b[")), Describe({Key(27, 0x01), Key('[')}));
  EXPECT_EQ(Describe(Decode("\x1bO")), Describe({Ext(0x18)}));  // Alt+O
  EXPECT_EQ(Describe(Decode("\x1b[1;")), Describe({Key(27, 0x01), Key('['), Key('1'), Key(';')}));
  EXPECT_EQ(Describe(Decode("\x1b\x1b[1;")),
            Describe({Key(27, 0x01), Key(27, 0x01), Key('['), Key('1'), Key(';')}));
}

TEST(EscapeTiming, UnfinishedUtf8WaitsThenIsDropped) {
  InputDecoder d;
  std::vector<InputEvent> out;
  // 0xC3 begins a character of two bytes and yields nothing until 0xA4 completes it as ä, 0x84 in
  // code page 437.
  Feed(d, "\xc3", kT0, out);
  EXPECT_TRUE(out.empty());
  Feed(d, "\xa4", kT0 + 1ms, out);
  EXPECT_EQ(Describe(out), Describe({Key(0x84)}));
  out.clear();
  // The first two of three bytes. Unlike an unfinished Esc sequence they are not typed after the
  // wait but dropped, and the k that follows is read as a fresh character.
  Feed(d, "\xe2\x82", kT0 + 2ms, out);
  Tick(d, kT0 + 150ms, out);
  EXPECT_TRUE(out.empty());
  Feed(d, "k", kT0 + 160ms, out);
  EXPECT_EQ(Describe(out), Describe({Key('k')}));
}

TEST(LatinInput, HighBytesAreTakenInTheLocalesLatinSet) {
  using devices::terminal::CodeSet;
  struct Case {
    CodeSet set;
    std::string bytes;
    std::vector<InputEvent> events;
  };
  // The same byte can mean different characters: 0xBC is 1/4 in Latin-1, which the code page has
  // as 0xAC, but an OE ligature in Latin-9, which it lacks, so there the byte is dropped. 0xE4
  // would begin a longer character in UTF-8; here it is ä at once.
  const Case cases[] = {
      {CodeSet::kLatin1, "\xe4\xdf\xd6\xfc", {Key(0x84), Key(0xE1), Key(0x99), Key(0x81)}},
      {CodeSet::kLatin1, "\xbc\xbd\xa3", {Key(0xAC), Key(0xAB), Key(0x9C)}},  // 1/4 1/2 pound
      {CodeSet::kLatin9, "\xe4\xdf\xbc\xbd\xa4x", {Key(0x84), Key(0xE1), Key('x')}},  // OE oe euro
      {CodeSet::kOther, "\xe4\xbd", {Key(0x84), Key(0xAB)}},  // as Latin-1, as it always was
      {CodeSet::kLatin1, "\x1b\xe4", {Key(0x84)}},            // Alt with a letter of the set
  };
  for (const Case& c : cases) {
    InputDecoder d;
    d.codeSet = c.set;
    EXPECT_EQ(Describe(Decode(c.bytes, d)), Describe(c.events)) << static_cast<int>(c.set);
  }
}

TEST(TerminfoKeys, DescriptionStringsComeFirstAndWaitForTheirRest) {
  InputDecoder d;
  // The second string maps the usual up arrow to 0x50, the code for down. Only if the description
  // is asked before the built-in sequences does that code come out.
  d.keys = {{"\x1bXY", Keystroke{0, 0x3F}}, {"\x1b[A", Keystroke{0, 0x50}}};
  std::vector<InputEvent> out;
  Feed(d, "\x1bX", kT0, out);
  EXPECT_TRUE(out.empty());  // could become the F5 string
  Feed(d, "Y\x1b[A", kT0 + 1ms, out);
  EXPECT_EQ(Describe(out), Describe({Ext(0x3F), Ext(0x50)}));
  out.clear();
  // The same start as before, but the Y never comes. After the wait the bytes are read without the
  // description, and Esc with X is Alt+X.
  Feed(d, "\x1bX", kT0 + 2ms, out);
  Tick(d, kT0 + 200ms, out);
  EXPECT_EQ(Describe(out), Describe({Ext(0x2D)}));  // Alt+X after all
}

TEST(TerminfoKeys, AnEscBeforeADescriptionStringIsAlt) {
  InputDecoder d;
  // Alt has to change the key found in the description just as it does a built-in one: F5 goes
  // from 0x3F to 0x6C and Home from 0x47 to 0x97.
  d.keys = {{"\x1bXY", Keystroke{0, 0x3F}}, {"\x1b[7~", Keystroke{0, 0x47}}};
  EXPECT_EQ(Describe(Decode("\x1b\x1bXY\x1b\x1b[7~", d)), Describe({Ext(0x6C), Ext(0x97)}));
}

// The interrupt and suspend characters act on their own; inside a key string of the
// description they are part of the key (ms-vt100's Ctrl+F1 is Esc ^C Esc 1).
TEST(TerminfoKeys, ControlCharactersInsideAKeyStringArePartOfTheKey) {
  InputDecoder d;
  // A decoder without this setting gives 0x1A as an ordinary key with character 26, so the suspend
  // event has to be switched on.
  d.suspend = 0x1A;
  d.keys = {{"\x1b\x03\x1b"
             "1",
             Keystroke{0, 0x5E}},
            {"\x1b\x1a", Keystroke{0, 0x3F}}};
  // The string holds five events: the complete Ctrl+F1 string, a plain a, a 0x03 on its own as
  // Break, the F5 string that contains 0x1A, and a last 0x1A on its own as the suspend event.
  EXPECT_EQ(
      Describe(Decode("\x1b\x03\x1b"
                      "1a\x03\x1b\x1a\x1a",
                      d)),
      Describe({Ext(0x5E), Key('a'), Break(), Ext(0x3F), InputEvent{Kind::kSuspend, {}, 0, 0, 0}}));
  // Split, the key string waits for its rest; cut short, after the wait, it is Ctrl-C.
  std::vector<InputEvent> out;
  // The 0x03 must not act at once, because with Esc before it this could still become the Ctrl+F1
  // string.
  Feed(d, "\x1b\x03", kT0, out);
  EXPECT_TRUE(out.empty());
  Feed(d,
       "\x1b"
       "1",
       kT0 + 20ms, out);
  EXPECT_EQ(Describe(out), Describe({Ext(0x5E)}));
  out.clear();
  Feed(d, "\x1b\x03", kT0 + 1s, out);
  // Exactly at the end of the wait the key string is given up. The Esc before the 0x03 yields no
  // key of its own here, only the Break.
  Tick(d, kT0 + 1s + devices::terminal::kEscapeWait, out);
  EXPECT_EQ(Describe(out), Describe({Break()}));
  // Where the interrupt is another character, that one is Ctrl-Break and 0x03 is Ctrl+C.
  InputDecoder other;
  // Only one character is the interrupt at a time. Moving it to 0x07 makes 0x03 an ordinary key
  // again, with the scan code of C.
  other.interrupt = 0x07;
  EXPECT_EQ(Describe(Decode("\x07\x03", other)), Describe({Break(), Key(3, 0x2E)}));
}

TEST(MouseReports, SgrPressDragRelease) {
  // Adding 32 to the button number marks movement, and the final letter tells a press (M) from a
  // release (m). The left button therefore stays 1 through both movements and becomes 0 with the
  // last report.
  EXPECT_EQ(Describe(Decode("\x1b[<0;10;5M\x1b[<32;11;5M\x1b[<32;12;6M\x1b[<0;12;6m")),
            Describe({Mouse(10, 5, 1), Mouse(11, 5, 1), Mouse(12, 6, 1), Mouse(12, 6, 0)}));
}

TEST(MouseReports, SgrRightAndBothButtons) {
  // Each report names one button, so the decoder has to add up what is held: right 2, then left as
  // well 3, then right released 1, then none 0.
  EXPECT_EQ(Describe(Decode("\x1b[<2;3;4M\x1b[<0;3;4M\x1b[<2;3;4m\x1b[<0;3;4m")),
            Describe({Mouse(3, 4, 2), Mouse(3, 4, 3), Mouse(3, 4, 1), Mouse(3, 4, 0)}));
}

TEST(MouseReports, WheelIsIgnored) {
  // The wheel numbers 64 and 65 give no event and must not count as held buttons either; the press
  // after them reports the left button alone.
  EXPECT_EQ(Describe(Decode("\x1b[<64;5;5M\x1b[<65;5;5M\x1b[<0;5;5M")), Describe({Mouse(5, 5, 1)}));
}

// A window larger than the picture: only the 80x25 cells take clicks.
TEST(MouseReports, BesideThePicture) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<InputEvent> events;
  };
  // Positions outside are moved to the nearest cell, so column 95 becomes 80 and row 30 becomes
  // 25. A press out there is not recorded, and a later drag into the picture therefore reports 0
  // although its code names the left button. A release or a movement is always passed on, so that
  // no button stays held.
  const Case cases[] = {
      {"a press right of row 1 is nothing, its release counts at the edge",
       "\x1b[<0;95;1M\x1b[<0;95;1m",
       {Mouse(80, 1, 0)}},
      {"a press below the picture is nothing", "\x1b[<0;10;30M\x1b[<2;120;40M", {}},
      {"a drag that leaves the picture stays at its edge and lets go outside",
       "\x1b[<0;10;5M\x1b[<32;95;30M\x1b[<0;100;40m",
       {Mouse(10, 5, 1), Mouse(80, 25, 1), Mouse(80, 25, 0)}},
      {"motion without a button outside is at the edge",
       "\x1b[<35;90;3M\x1b[<35;4;26M",
       {Mouse(80, 3, 0), Mouse(4, 25, 0)}},
      {"a drag from outside holds no button",
       "\x1b[<0;90;3M\x1b[<32;70;3M\x1b[<0;70;3m",
       {Mouse(70, 3, 0), Mouse(70, 3, 0)}},
      {"classic encoding alike",
       "\x1b[M" + std::string{char(32 + 0), char(32 + 100), char(32 + 2)} + "\x1b[M" +
           std::string{char(32 + 3), char(32 + 100), char(32 + 2)},
       {Mouse(80, 2, 0)}},
  };
  for (const Case& c : cases) EXPECT_EQ(Describe(Decode(c.bytes)), Describe(c.events)) << c.name;
}

TEST(MouseReports, ClassicEncoding) {
  // After Esc [ M come three bytes for button, column and row, each with 32 added, so column 10 is
  // sent as 42. The release code 3 does not say which button was let go, so it clears them all,
  // and the right press at the end reports 2 alone.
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
  // Two of the three bytes after the M. The decoder has to wait for the row, since the byte 41
  // arriving in the next read would otherwise be typed as a closing parenthesis.
  std::string classic = "\x1b[M" + std::string{char(32 + 3), char(32 + 7)};
  Feed(d, classic, kT0 + 3ms, out);
  Feed(d, std::string{char(32 + 9)}, kT0 + 4ms, out);
  EXPECT_EQ(Describe(out), Describe({Mouse(7, 9, 1), Mouse(7, 9, 0)}));
}

// After a lost release (input flushed, window changed) no button counts as held.
TEST(MouseReports, ReleasedButtonsAreForgotten) {
  InputDecoder d;
  std::vector<InputEvent> out;
  Feed(d, "\x1b[<0;5;5M\x1b[<2;5;5M", kT0, out);
  ASSERT_EQ(d.buttons, 3);
  ReleaseButtons(d);
  // The code 32 claims a drag with the left button, but the event shows 0: what is held comes from
  // the presses the decoder has recorded, and ReleaseButtons has cleared those.
  Feed(d, "\x1b[<32;6;5M", kT0 + 1ms, out);
  EXPECT_EQ(Describe(out), Describe({Mouse(5, 5, 1), Mouse(5, 5, 3), Mouse(6, 5, 0)}));
}

}  // namespace
