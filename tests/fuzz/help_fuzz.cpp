// libFuzzer target: the help viewer over arbitrary HELP.HIX and HELP.HLP files, driven by
// arbitrary keys and clicks. A target of the FUZZ build (clang); tools/fuzz.sh runs it.
//
// Input: flags (bit 0: HelpTopic set, bit 1: no index file, bit 2: no text file), the topic
// (2 bytes), a step count, 3 bytes per step (kind, a, b), the index file's length (2 bytes),
// the index file, and the text file as the rest.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "devices/console.h"
#include "devices/drives.h"
#include "devices/files.h"
#include "devices/headless/headless.h"
#include "devices/heap.h"
#include "devices/io_status.h"
#include "devices/keyboard.h"
#include "devices/mouse.h"
#include "devices/mouse_driver.h"
#include "devices/process.h"
#include "textui/help_viewer.h"
#include "textui/menus.h"
#include "textui/restart.h"
#include "textui/screen.h"
#include "textui/text_output.h"
#include "textui/windows.h"

namespace {

devices::HeadlessBackend backend;
std::filesystem::path directory;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "help_fuzz: %s\n%s", what, devices::ScreenDump().c_str());
  std::abort();
}

bool Setup() {
  char templ[] = "/tmp/help-fuzz-XXXXXX";
  if (!mkdtemp(templ)) Fail("mkdtemp");
  directory = templ;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(directory, ec);
  });
  std::ofstream((directory / "INSTALL").string());
  return true;
}

// Drives A: and C: are the directory, A: the current one.
void MapDrives() {
  std::string error;
  std::string drives = "A=" + directory.string() + ";C=" + directory.string();
  if (!devices::ConfigureDrives(drives.c_str(), nullptr, (directory / "INSTALL").string(),
                                directory.string(), error))
    Fail(error.c_str());
}

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::uint8_t Byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | Byte() << 8); }
  std::string Take(std::size_t n) {
    n = std::min(n, size);
    std::string s(reinterpret_cast<const char*>(data), n);
    data += n;
    size -= n;
    return s;
  }
};

void Put(const std::string& name, const std::string& content, bool present) {
  std::filesystem::remove(directory / name);
  if (!present) return;
  std::ofstream out((directory / name).string(), std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

void AddKey(std::uint8_t character, std::uint8_t scan) {
  devices::ScriptStep s;
  s.kind = devices::ScriptStep::Kind::kKeys;
  s.keys.push_back({character, scan});
  backend.script.push_back(std::move(s));
}

void AddMouse(int column, int row, std::uint8_t buttons) {
  devices::ScriptStep s;
  s.kind = devices::ScriptStep::Kind::kMouse;
  s.column = column;
  s.row = row;
  s.buttons = buttons;
  backend.script.push_back(std::move(s));
}

// A newly started process with the library set up, as the tests' harness makes it.
void Restart() {
  backend = devices::HeadlessBackend{};
  textui::ResetProgram(backend);
  MapDrives();
  textui::InitTextUI();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool ready = Setup();
  (void)ready;
  Reader in{data, size};
  std::uint8_t flags = in.Byte();
  static std::uint16_t topic;
  topic = in.Word();
  int steps = in.Byte() % 33;

  Restart();
  for (int i = 0; i < steps; ++i) {
    std::uint8_t kind = in.Byte(), a = in.Byte(), b = in.Byte();
    switch (kind % 4) {
      case 0:
        AddKey(a, 0);
        break;
      case 1:
        AddKey(0, a);
        break;
      case 2:
        AddMouse(a % 80 + 1, b % 25 + 1, 1);
        AddMouse(a % 80 + 1, b % 25 + 1, 0);
        break;
      default:
        AddMouse(a % 80 + 1, b % 25 + 1, b >> 6);
        break;
    }
  }
  // Then a user who wants out: buttons up, and Okay and Esc in turn.
  AddMouse(1, 1, 0);
  for (int i = 0; i < 24; ++i) {
    AddKey(13, 0);
    AddKey(27, 0);
  }
  std::size_t indexLength = in.Word();
  std::string index = in.Take(indexLength);
  std::string text = in.Take(in.size);
  Put("HELP.HIX", index, !(flags & 2));
  Put("HELP.HLP", text, !(flags & 4));

  textui::HelpTopic = (flags & 1) ? &topic : nullptr;
  textui::PushStatus(devices::String("vorher"));
  devices::ScreenBuffer before = devices::Console.cells;

  bool returned = false;
  try {
    textui::HelpViewer();
    returned = true;
  } catch (const devices::ScriptExhausted&) {
  } catch (const devices::ProcessEnded&) {
  }
  if (returned) {
    if (textui::HelpBusy) Fail("HelpBusy still set");
    if (textui::WindowStack) Fail("a window left open");
    if (!textui::StatusStack || textui::StatusStack->next) Fail("the status stack changed");
    if (textui::ShadowFlag) Fail("ShadowFlag changed");
    if (devices::Console.cells != before) Fail("the screen is not as it was");
    if (devices::IOStatusPending()) Fail("an I/O status left unread");
  }
  return 0;
}
