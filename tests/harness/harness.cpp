/*
 * Drives the text-mode program inside the test process and checks what it shows. One headless
 * backend holds a queue of script steps: the input helpers append to it, the program uses the
 * steps up while it waits, and the screen helpers turn the console's cells back into UTF-8 text
 * and attributes. Boot or StartUI has to come first, because it replaces the backend and drops
 * steps queued earlier; then the steps are queued, and Run executes the body and reports unused or
 * missing ones. The remaining helpers deal with the host: scratch directories, the drive map,
 * files, the page cache and blocked FIFOs.
 */
#include "tests/harness/harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "devices/console.h"
#include "devices/drives.h"
#include "devices/files.h"
#include "devices/heap.h"
#include "devices/io_status.h"
#include "devices/keyboard.h"
#include "devices/mouse.h"
#include "devices/mouse_driver.h"
#include "devices/process.h"
#include "textui/menus.h"
#include "textui/restart.h"
#include "textui/screen.h"
#include "textui/text_output.h"
#include "textui/windows.h"

namespace harness {

namespace {
devices::HeadlessBackend backend;

void AddStep(devices::ScriptStep step) {
  backend.script.push_back(std::move(step));
}

devices::ScriptStep KeysStep(std::initializer_list<devices::Keystroke> keys) {
  devices::ScriptStep s;
  s.kind = devices::ScriptStep::Kind::kKeys;
  s.keys.assign(keys.begin(), keys.end());
  return s;
}
}  // namespace

// The backend is assigned in place, not created anew, so references handed out earlier, such as
// the one a Relay keeps, still refer to the live object. Its settings are filled in before
// ResetProgram is given it.
devices::HeadlessBackend& Boot(const Machine& machine) {
  backend = devices::HeadlessBackend{};
  backend.hercules = machine.hercules;
  backend.mouseButtons = machine.mouseButtons;
  textui::ResetProgram(backend, machine.heap);
  return backend;
}

devices::HeadlessBackend& StartUI(const Machine& machine) {
  Boot(machine);
  textui::InitTextUI();
  return backend;
}

devices::HeadlessBackend& Backend() {
  return backend;
}

void Key(std::uint8_t character, std::uint8_t scan) {
  AddStep(KeysStep({{character, scan}}));
}
void Extended(std::uint8_t scan) {
  Key(0, scan);
}

// The text is converted to code page 437 first, so a character of several UTF-8 bytes still makes
// a single keystroke. Each one is a step of its own, with scan code 0.
void Type(std::string_view utf8) {
  for (char c : devices::Utf8ToCp437(utf8)) Key(static_cast<std::uint8_t>(c), 0);
}

void TypeAhead(std::initializer_list<devices::Keystroke> keys) {
  AddStep(KeysStep(keys));
}

// A key step without any keys: only the break flag is set.
void CtrlBreak() {
  devices::ScriptStep s;
  s.kind = devices::ScriptStep::Kind::kKeys;
  s.breakKey = true;
  AddStep(std::move(s));
}

void Mouse(int column, int row, std::uint8_t buttons) {
  devices::ScriptStep s;
  s.kind = devices::ScriptStep::Kind::kMouse;
  s.column = column;
  s.row = row;
  s.buttons = buttons;
  AddStep(std::move(s));
}

void Click(int column, int row) {
  Mouse(column, row, 1);
  Mouse(column, row, 0);
}

// The action runs later, during Run, so whatever it captures by reference must live until then.
void Do(std::function<void()> action) {
  devices::ScriptStep s;
  s.kind = devices::ScriptStep::Kind::kAction;
  s.action = std::move(action);
  AddStep(std::move(s));
}

void Expect(std::string_view utf8) {
  devices::ScriptStep s;
  s.kind = devices::ScriptStep::Kind::kExpect;
  // Copied, because the step is checked long after the caller's view may have gone.
  s.text = std::string(utf8);
  AddStep(std::move(s));
}

// Bypasses the script and goes straight to the keyboard, so it belongs after Boot, which resets
// the devices.
void Preload(std::initializer_list<devices::Keystroke> keys) {
  for (auto k : keys) devices::DeliverKey(k);
}

namespace {
// The end of the process and the end of the script both arrive as exceptions, which unwind the
// body back to here; any other exception passes through to the test framework. A body that simply
// returns leaves ended false and status -1.
RunResult RunBody(const std::function<void()>& body, bool stuckExpected) {
  RunResult r;
  try {
    body();
  } catch (const devices::ProcessEnded& e) {
    r.ended = true;
    r.status = e.status;
  } catch (const devices::ScriptExhausted& e) {
    r.exhausted = true;
    r.message = e.what();
    if (!stuckExpected) ADD_FAILURE() << r.message;
  }
  // Leftover steps mean the program stopped asking for input earlier than the test assumed. After
  // an exhausted script this is skipped, since that failure has been recorded already.
  if (!stuckExpected && !r.exhausted && !backend.script.empty())
    ADD_FAILURE() << backend.script.size() << " script steps were never used; the screen:\n"
                  << devices::ScreenDump();
  return r;
}
}  // namespace

RunResult Run(const std::function<void()>& body) {
  return RunBody(body, false);
}
RunResult RunUntilStuck(const std::function<void()>& body) {
  return RunBody(body, true);
}

namespace {
// Columns and rows count from 1, the cells from 0, row after row: with 80 columns, column 3 of row
// 2 is cell 1 * 80 + 2 = 82. The position must lie on the screen.
const devices::ScreenCell& CellOf(int column, int row) {
  return devices::Console.cells[(row - 1) * devices::kColumns + (column - 1)];
}
}  // namespace

// Cut at the right edge: from column 78, a length of 10 gives the 3 characters of columns 78 to
// 80.
std::string Text(int column, int row, int length) {
  std::string out;
  for (int c = column; c < column + length && c <= devices::kColumns; ++c)
    devices::AppendUtf8(out, devices::kCp437ToUnicode[CellOf(c, row).character]);
  return out;
}

std::string Row(int row) {
  return Text(1, row, devices::kColumns);
}

std::vector<std::uint8_t> Attrs(int row) {
  std::vector<std::uint8_t> out;
  for (int c = 1; c <= devices::kColumns; ++c) out.push_back(CellOf(c, row).attribute);
  return out;
}

std::uint8_t Attr(int column, int row) {
  return CellOf(column, row).attribute;
}
std::uint8_t Char(int column, int row) {
  return CellOf(column, row).character;
}
std::string Screen() {
  return devices::ScreenDump();
}

devices::ScreenBuffer Snapshot() {
  return devices::Console.cells;
}

void ExpectScreen(const devices::ScreenBuffer& snapshot, std::string_view what) {
  for (int row = 1; row <= devices::kRows; ++row) {
    std::string wantText;
    std::vector<std::uint8_t> wantAttrs;
    for (int c = 1; c <= devices::kColumns; ++c) {
      const devices::ScreenCell& cell = snapshot[(row - 1) * devices::kColumns + (c - 1)];
      devices::AppendUtf8(wantText, devices::kCp437ToUnicode[cell.character]);
      wantAttrs.push_back(cell.attribute);
    }
    // EXPECT, not ASSERT, so one run reports every row that differs.
    EXPECT_EQ(Row(row), wantText) << what << ", row " << row;
    EXPECT_EQ(Attrs(row), wantAttrs) << what << ", attributes of row " << row;
  }
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "░", three bytes long,
// counts as 1.
int Width(std::string_view utf8) {
  int n = 0;
  for (char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// Pads by characters, not bytes; a text already wider than the width comes back uncut.
std::string Pad(std::string_view utf8, int width) {
  std::string s(utf8);
  int n = Width(utf8);
  if (n < width) s.append(static_cast<std::size_t>(width - n), ' ');
  return s;
}

std::string Repeat(std::string_view utf8, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += utf8;
  return s;
}

std::string Desk(int n) {
  return Repeat("░", n);
}

std::vector<std::uint8_t> AttrRun(std::initializer_list<std::pair<int, std::uint8_t>> runs) {
  std::vector<std::uint8_t> out;
  for (auto [count, attr] : runs) out.insert(out.end(), static_cast<std::size_t>(count), attr);
  return out;
}

namespace {
// The UTF-8 characters of a text, one string each.
std::vector<std::string> Characters(std::string_view utf8) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    // The first byte is taken whatever it is, so even a stray continuation byte moves the loop on.
    std::size_t n = 1;
    while (i + n < utf8.size() && (static_cast<unsigned char>(utf8[i + n]) & 0xC0) == 0x80) ++n;
    out.emplace_back(utf8.substr(i, n));
    i += n;
  }
  return out;
}
}  // namespace

RowImage::RowImage(std::string_view fill, std::uint8_t attr)
    : cells(80, std::string(fill)), attrs(80, attr) {}

RowImage::RowImage(std::string_view text, std::vector<std::uint8_t> attributes)
    : cells(Characters(text)), attrs(std::move(attributes)) {
  // Brings both lists to exactly 80 cells: a longer row is cut, a shorter one is filled with
  // blanks in attribute 0x07.
  cells.resize(80, " ");
  attrs.resize(80, 0x07);
}

// Characters left of column 1 are dropped but still counted: "abc" put at column 0 shows "b" in
// column 1.
RowImage& RowImage::Put(int column, std::string_view utf8, std::optional<std::uint8_t> attr) {
  for (const std::string& c : Characters(utf8)) {
    if (column > 80) break;
    if (column >= 1) {
      cells[static_cast<std::size_t>(column - 1)] = c;
      if (attr) attrs[static_cast<std::size_t>(column - 1)] = *attr;
    }
    ++column;
  }
  return *this;
}

// Both ends are included. Unlike Put this does not clip, so the range must stay within 1 to 80;
// with from above to, nothing changes.
RowImage& RowImage::Attr(int from, int to, std::uint8_t attr) {
  for (int col = from; col <= to; ++col) attrs[static_cast<std::size_t>(col - 1)] = attr;
  return *this;
}

std::string RowImage::Text() const {
  std::string s;
  for (const auto& c : cells) s += c;
  return s;
}

void ExpectRow(int row, const RowImage& image) {
  EXPECT_EQ(Row(row), image.Text()) << "row " << row;
  EXPECT_EQ(Attrs(row), image.attrs) << "attributes of row " << row;
}

namespace {

std::filesystem::path ScratchRoot(Place place) {
  struct statfs fsInfo;
  if (place == Place::kMemory && statfs("/dev/shm", &fsInfo) == 0 &&
      fsInfo.f_type == 0x01021994 /* tmpfs */ && ::access("/dev/shm", W_OK | X_OK) == 0)
    return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

}  // namespace

TempDir::TempDir(Place place) {
  std::string templ = (ScratchRoot(place) / "tavoren-test-XXXXXX").string();
  // mkdtemp replaces the X's in the buffer itself, which is why the template is a writable string.
  char* made = mkdtemp(templ.data());
  if (!made) throw std::runtime_error("mkdtemp failed");
  path = made;
}

namespace {

// A test may leave a directory its owner may not list (mode 0333), which only root can empty:
// opened up for the owner, so that a plain user's run leaves nothing behind either.
void OpenUp(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The rights come before the listing, which needs them. Errors go to ec, as this runs within a
  // destructor, where an exception would end the process. Links to directories are not followed,
  // so nothing outside the tree is changed.
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (entry.is_directory(ec) && !entry.is_symlink(ec)) OpenUp(entry.path());
}

}  // namespace

TempDir::~TempDir() {
  std::error_code ec;
  if (std::filesystem::remove_all(path, ec) != static_cast<std::uintmax_t>(-1) && !ec) return;
  OpenUp(path);
  std::filesystem::remove_all(path, ec);
}

void MapDrives(const std::string& dosDrives, const std::string& dosFree,
               const std::string& programFile, const std::string& workingDir) {
  std::string error;
  bool ok = devices::ConfigureDrives(dosDrives.c_str(), dosFree.empty() ? nullptr : dosFree.c_str(),
                                     programFile, workingDir, error);
  // ASSERT leaves only this function; the calling test goes on unless it checks for the failure.
  ASSERT_TRUE(ok) << error;
}

void WriteFile(const std::filesystem::path& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

long long DirtyPages(const std::filesystem::path& path) {
  struct statfs fsInfo;
  if (statfs(path.c_str(), &fsInfo) != 0 || fsInfo.f_type == 0x01021994 /* tmpfs */) return -1;
  // A length of 0 asks for everything from the offset to the end of the file.
  struct {
    std::uint64_t off, len;
  } range{0, 0};
  struct {
    std::uint64_t cache, dirty, writeback, evicted, recentlyEvicted;
  } stat{};
  int fd = ::open(path.c_str(), O_RDONLY);
  // Called by number, so no C library wrapper is needed; a kernel without the call returns an
  // error, which becomes -1.
  long rc = fd < 0 ? -1 : ::syscall(451 /* cachestat */, fd, &range, &stat, 0);
  if (fd >= 0) ::close(fd);
  return rc == 0 ? static_cast<long long>(stat.dirty) : -1;
}

bool UnderCi() {
  const char* ci = std::getenv("CI");
  std::string v = ci != nullptr ? ci : "";
  return !v.empty() && v != "0" && v != "false";
}

bool MakeDevice(const std::filesystem::path& path, unsigned major, unsigned minor) {
  return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(major, minor)) == 0;
}

// The mutex guards done. The list of FIFOs is set before the thread starts and not changed
// afterwards, and the thread is joined before the state is freed.
struct FifoUnblocker::State {
  std::vector<std::filesystem::path> fifos;
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::thread thread;
};

FifoUnblocker::FifoUnblocker(std::vector<std::filesystem::path> fifos)
    : state(std::make_unique<State>()) {
  state->fifos = std::move(fifos);
  state->thread = std::thread([s = state.get()] {
    std::unique_lock lock(s->m);
    // The predicate is checked before waiting too, so a test that finishes before the thread gets
    // here is not missed.
    if (s->cv.wait_for(lock, std::chrono::seconds(5), [s] { return s->done; })) return;
    ADD_FAILURE() << "blocked on a FIFO";
    // Opening for reading and writing at once ends a blocked open for either; bytes written
    // end a blocked read, draining ends a blocked write. Repeated until the test is done.
    for (int round = 0; !s->done; ++round) {
      for (const auto& f : s->fifos) {
        int fd = ::open(f.c_str(), O_RDWR | O_NONBLOCK);
        if (fd < 0) continue;
        char sink[65536] = {};
        // Even rounds write, odd rounds drain, since it is unknown which side is stuck. O_NONBLOCK
        // keeps this thread from getting stuck itself, and the limit of 64 reads stops a busy
        // writer from holding it in one round.
        if (round % 2 == 0) {
          if (::write(fd, sink, sizeof sink) < 0) {
          }
        } else {
          for (int i = 0; i < 64 && ::read(fd, sink, sizeof sink) > 0; ++i) {
          }
        }
        ::close(fd);
      }
      // Waiting releases the mutex, which gives the destructor its chance to set done between
      // rounds.
      s->cv.wait_for(lock, std::chrono::milliseconds(200), [s] { return s->done; });
    }
  });
}

FifoUnblocker::~FifoUnblocker() {
  {
    // The lock must be released before the join: the thread needs the mutex to wake from its wait
    // and see done.
    std::lock_guard lock(state->m);
    state->done = true;
  }
  state->cv.notify_one();
  state->thread.join();
}

void Relay::End(std::uint8_t status) {
  inner.End(status);
  std::abort();  // the headless End does not return
}

}  // namespace harness
