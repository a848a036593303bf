// The test harness: a fresh headless machine per test, scripted keys and mouse, the screen
// read back as UTF-8 rows and attributes, and runs whose end is observed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devices/console.h"
#include "devices/headless/headless.h"
#include "devices/scan_codes.h"

namespace harness {

struct Machine {
  bool hercules = false;
  int mouseButtons = 2;  // 0: no mouse driver
  std::uint32_t heap = 16u << 20;
};

// Everything back to the state of a newly started process on a headless console (the
// library's and every device's state, textui::ResetProgram); the drive map is emptied.
devices::HeadlessBackend& Boot(const Machine& machine = {});
// Boot, then the library's start-up (InitTextUI): the desktop with the cursor parked.
devices::HeadlessBackend& StartUI(const Machine& machine = {});
devices::HeadlessBackend& Backend();

// A backend in use while it lives that passes everything on to the harness's headless console;
// a test overrides Drawn to look at each drawing the console offers.
struct Relay : devices::Backend {
  devices::HeadlessBackend& inner = harness::Backend();
  Relay() { devices::UseBackend(this); }
  ~Relay() override { devices::UseBackend(&inner); }
  Relay(const Relay&) = delete;
  Relay& operator=(const Relay&) = delete;
  bool Hercules() override { return inner.Hercules(); }
  int MouseButtons() override { return inner.MouseButtons(); }
  void Pump(devices::Poll poll) override { inner.Pump(poll); }
  void Drawn() override { inner.Drawn(); }
  void Beep() override { inner.Beep(); }
  void Show() override { inner.Show(); }
  [[noreturn]] void End(std::uint8_t status) override;
};

// Extended-key scan codes, and the character codes of Enter and Esc.
using devices::scan::kDown, devices::scan::kF1, devices::scan::kLeft, devices::scan::kRight,
    devices::scan::kUp;
inline constexpr std::uint8_t kEnter = 13, kEsc = 27;

// Script steps, handed out in order while the program waits.
void Key(std::uint8_t character, std::uint8_t scan = 0);         // one keystroke
void Extended(std::uint8_t scan);                                // 0 + scan code
void Type(std::string_view utf8);                                // one keystroke per character
void TypeAhead(std::initializer_list<devices::Keystroke> keys);  // all at once
void CtrlBreak();
void Mouse(int column, int row, std::uint8_t buttons);  // move (and press or release)
void Click(int column, int row);                        // left press, then release
void Do(std::function<void()> action);                  // run while the program waits
void Expect(std::string_view utf8);  // the screen must show this text when the program waits
// Keystrokes delivered to the keyboard buffer right now, before the run.
void Preload(std::initializer_list<devices::Keystroke> keys);

struct RunResult {
  bool ended = false;      // the process ended (Halt)
  int status = -1;         // its status
  bool exhausted = false;  // waited for input the script no longer had
  std::string message;     // why, with the screen
};
// Runs body; a test failure is recorded when the script ran out or the screen did not match.
RunResult Run(const std::function<void()>& body);
// Like Run, but running out of script is what the test expects (no failure recorded).
RunResult RunUntilStuck(const std::function<void()>& body);

// The screen: row r (1..25) as 80 UTF-8 characters, its attributes, the whole screen.
std::string Row(int row);
std::string Text(int column, int row, int length);  // part of a row
std::vector<std::uint8_t> Attrs(int row);
std::uint8_t Attr(int column, int row);
std::uint8_t Char(int column, int row);
std::string Screen();
// The whole screen, characters and attributes, kept to compare with later.
devices::ScreenBuffer Snapshot();
// Every row of the screen equals that row of the snapshot, characters and attributes; 'what'
// names the moment in a failure.
void ExpectScreen(const devices::ScreenBuffer& snapshot, std::string_view what);
// Text padded with blanks to a width (in characters), for comparing whole rows.
std::string Pad(std::string_view utf8, int width = 80);
// n copies of a UTF-8 text; n cells of the desktop's fill (░); the characters of a text.
std::string Repeat(std::string_view utf8, int n);
std::string Desk(int n);
int Width(std::string_view utf8);
// Attributes from runs: {{3, 0x70}, {77, 0x17}} is 3 cells of 0x70 then 77 of 0x17.
std::vector<std::uint8_t> AttrRun(std::initializer_list<std::pair<int, std::uint8_t>> runs);

// One expected screen row, the one way the tests build a row to compare whole: 80 cells of a
// character (UTF-8) and an attribute, laid over with texts and attributes.
struct RowImage {
  std::vector<std::string> cells;
  std::vector<std::uint8_t> attrs;

  // 80 cells of one character in one attribute.
  explicit RowImage(std::string_view fill = " ", std::uint8_t attr = 0x07);
  // A row's 80 characters with their attributes.
  RowImage(std::string_view text, std::vector<std::uint8_t> attributes);
  // Text from a column on, cut at column 80; without an attribute the cells keep theirs.
  RowImage& Put(int column, std::string_view utf8, std::optional<std::uint8_t> attr = {});
  RowImage& Attr(int from, int to, std::uint8_t attr);
  std::string Text() const;
};
// The screen's row shows the image: characters and attributes.
void ExpectRow(int row, const RowImage& image);

// A temporary directory, removed with the test.
// Where a test's files go: in memory (/dev/shm where it is a tmpfs this user may write, else
// the temporary directory), since most tests test the program and not the disk and should not
// wear it; on the disk (the temporary directory) for the few that test what only a disk
// does, such as pages waiting for writeback.
enum class Place { kMemory, kDisk };

struct TempDir {
  std::filesystem::path path;
  explicit TempDir(Place place = Place::kMemory);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::filesystem::path operator/(std::string_view name) const { return path / name; }
};

// Sets up drives the way DOS_DRIVES and DOS_FREE would ("A=/x;C=/y", "C=5999999"), with
// the program's host file and working directory. Fails the test on an error.
void MapDrives(const std::string& dosDrives, const std::string& dosFree,
               const std::string& programFile, const std::string& workingDir);

void WriteFile(const std::filesystem::path& path, std::string_view content);

// The pages of a file that wait to be written to the disk, from the host's page cache
// (cachestat, Linux 6.5); -1 where the host cannot tell, or keeps its files in memory.
long long DirtyPages(const std::filesystem::path& path);

// A character device node (major, minor) at path, as root may make one; false where the host
// forbids it (a container without the right), and the test leaves the device out.
bool MakeDevice(const std::filesystem::path& path, unsigned major, unsigned minor);

// Opens the FIFOs for reading and writing (and drains them) after a few seconds unless it is
// destroyed first, so that an open or a write blocked on one ends: the test fails instead of
// hanging.
struct FifoUnblocker {
  explicit FifoUnblocker(std::vector<std::filesystem::path> fifos);
  ~FifoUnblocker();
  FifoUnblocker(const FifoUnblocker&) = delete;
  FifoUnblocker& operator=(const FifoUnblocker&) = delete;
  struct State;
  std::unique_ptr<State> state;
};
std::string ReadFile(const std::filesystem::path& path);

// CI set (and not "0" or "false"): CI installs every tool the tests need, so a missing one
// fails the test there instead of skipping it.
bool UnderCi();

}  // namespace harness
