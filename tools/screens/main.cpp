// screens: runs the installer on the headless console with scripted keys and writes the screens
// it reaches as NAME.svg and NAME.txt into a directory.
//   screens DIR
// Each run starts in a process of its own, so it begins from the state of a fresh program.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "devices/backend.h"
#include "devices/console.h"
#include "devices/drives.h"
#include "devices/headless/headless.h"
#include "devices/scan_codes.h"
#include "installer/main_sequence.h"
#include "tools/helpc/help_source.h"
#include "tools/screens/screen_image.h"
#include "tools/whole_file.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint8_t kEnter = 13;
const char* const kSources[] = {"TAVOREN3.001", "TAVOREN3.002", "TAVOREN3.003", "TAVOREN3.004"};
constexpr std::size_t kArchiveSize = 40000;

fs::path OutDir;
helpc::HelpCompilation Help;  // the medium's help files
bool Failed = false;

[[noreturn]] void Fail(const std::string& what, const fs::path& path, const std::string& why) {
  std::cerr << "screens: cannot " << what << " " << path.string() << ": " << why << "\n";
  std::exit(1);
}

void WriteFile(const fs::path& path, const std::string& content) {
  std::string why;
  if (!tools::WriteWholeFile(path, content, why)) Fail("write", path, why);
}

std::string ReadFile(const fs::path& path) {
  std::string content, why;
  if (!tools::ReadWholeFile(path, content, why)) Fail("read", path, why);
  return content;
}

void Capture(const std::string& name) {
  WriteFile(OutDir / (name + ".svg"), screens::ScreenSvg(devices::Console.cells));
  WriteFile(OutDir / (name + ".txt"), screens::ScreenText(devices::Console.cells));
}

// Passes everything to the headless console; 'onDrawn' looks at each drawing, so a screen
// that passes by without a wait (the copy) can be caught too.
struct Watcher : devices::Backend {
  devices::HeadlessBackend inner;
  std::function<void()> onDrawn;

  bool Hercules() override { return inner.Hercules(); }
  int MouseButtons() override { return inner.MouseButtons(); }
  void Pump(devices::Poll poll) override { inner.Pump(poll); }
  void Beep() override { inner.Beep(); }
  [[noreturn]] void End(std::uint8_t status) override { inner.End(status); }
  void Drawn() override {
    if (onDrawn) onDrawn();
  }
};

// One run: a medium on A: (program, archives, order form, help), hard disks C: and D: with
// room, and a script of steps handed out while the installer waits.
struct Run {
  fs::path root;
  Watcher backend;
  fs::path Medium() const { return root / "A"; }
  fs::path Disk(char letter) const { return root / std::string(1, letter); }

  void Key(std::uint8_t character, std::uint8_t scan = 0) {
    devices::ScriptStep s;
    s.keys.push_back({character, scan});
    backend.inner.script.push_back(std::move(s));
  }
  void Do(std::function<void()> action) {
    devices::ScriptStep s;
    s.kind = devices::ScriptStep::Kind::kAction;
    s.action = std::move(action);
    backend.inner.script.push_back(std::move(s));
  }
};

void MakeMedium(const Run& run) {
  fs::create_directories(run.Medium());
  fs::create_directories(run.Disk('C'));
  fs::create_directories(run.Disk('D'));
  WriteFile(run.Medium() / "INSTALL.EXE", "program");
  for (std::size_t i = 0; i < 4; ++i)
    WriteFile(run.Medium() / kSources[i], std::string(kArchiveSize, static_cast<char>('1' + i)));
  WriteFile(run.Medium() / "BESTELL.DOC", "Bestellschein\r\n");
  WriteFile(run.Medium() / "HELP.HIX", Help.index);
  WriteFile(run.Medium() / "HELP.HLP", Help.text);
}

// Runs the installer in a child process; 'script' prepares the medium and the steps. The run
// ends when the installer ends or waits for more than the script has; 'atEnd' captures the
// last screen of an installer that ended.
void InChild(const std::string& what, const std::function<void(Run&)>& script,
             const std::string& atEnd = "") {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("screens: fork");
    std::exit(1);
  }
  if (pid > 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::cerr << "screens: the run \"" << what << "\" failed\n";
      Failed = true;
    }
    return;
  }
  std::string templ = (fs::temp_directory_path() / "screens-XXXXXX").string();
  if (!mkdtemp(templ.data())) {
    std::perror("screens: mkdtemp");
    _exit(1);
  }
  int code = 0;
  {
    Run run;
    run.root = templ;
    MakeMedium(run);
    script(run);
    std::string error;
    std::string drives = "A=" + run.Medium().string() + ";C=" + run.Disk('C').string() +
                         ";D=" + run.Disk('D').string();
    if (!devices::ConfigureDrives(drives.c_str(), "C=50000000;D=50000000",
                                  (run.Medium() / "INSTALL.EXE").string(), run.Medium().string(),
                                  error)) {
      std::cerr << "screens: " << error << "\n";
      code = 1;
    } else {
      devices::UseBackend(&run.backend);
      try {
        installer::InstallerMain();
      } catch (const devices::ProcessEnded&) {
        if (!atEnd.empty()) Capture(atEnd);
      } catch (const devices::ScriptExhausted&) {
        // The last step was a capture; the installer waits on.
      }
      if (!run.backend.inner.script.empty()) {
        std::cerr << "screens: \"" << what << "\" ended with steps left; the screen:\n"
                  << devices::ScreenDump();
        code = 1;
      }
    }
    std::error_code ec;
    fs::remove_all(run.root, ec);
  }
  std::fflush(nullptr);
  _exit(code);
}

// The number of full blocks in the file bar (row 17 from column 9).
int FileBarFill() {
  int n = 0;
  for (int col = 9; col <= 69; ++col)
    if (devices::Console.cells[16 * devices::kColumns + col - 1].character == 0xDB) ++n;
  return n;
}

bool RowShows(int row, const std::string& cp437) {
  std::string line;
  for (int col = 1; col <= devices::kColumns; ++col)
    line += static_cast<char>(
        devices::Console.cells[(row - 1) * devices::kColumns + col - 1].character);
  return line.find(cp437) != std::string::npos;
}

void AllScreens() {
  InChild("drive menu, help", [](Run& run) {
    run.Do([] { Capture("drive-menu"); });
    run.Key(0, devices::scan::kF1);
    run.Do([] { Capture("help"); });
  });
  InChild("confirmation", [](Run& run) {
    run.Key(kEnter);
    run.Do([] { Capture("confirmation"); });
  });
  InChild("existing directory", [](Run& run) {
    fs::create_directories(run.Disk('C') / "T3");
    run.Key(kEnter);
    run.Key('i');
    run.Do([] { Capture("existing-directory"); });
  });
  InChild("copy, completion", [](Run& run) {
    run.Key(kEnter);
    run.Key('i');
    run.backend.onDrawn = [taken = false]() mutable {
      if (!taken && RowShows(16, "FILE3.EXE") && FileBarFill() >= 37) {
        taken = true;
        Capture("copy");
      }
    };
    run.Do([] { Capture("completion"); });
  });
  InChild("diskette prompt", [](Run& run) {
    fs::remove(run.Medium() / "TAVOREN3.002");
    run.Key(kEnter);
    run.Key('i');
    run.Do([] { Capture("diskette"); });
  });
  InChild(
      "fatal error",
      [](Run& run) {
        // A source that opens but cannot be read.
        fs::remove(run.Medium() / "TAVOREN3.003");
        fs::create_directory(run.Medium() / "TAVOREN3.003");
        run.Key(kEnter);
        run.Key('i');
      },
      "fatal-error");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: screens HELP_SOURCE DIR   write the installer's screens into DIR\n";
    return 2;
  }
  Help = helpc::CompileHelpSource(ReadFile(argv[1]));
  if (!Help.ok) {
    std::cerr << "screens: " << argv[1] << " does not compile (helpc says why)\n";
    return 1;
  }
  OutDir = argv[2];
  std::error_code ec;
  fs::create_directories(OutDir, ec);
  if (ec) {
    std::cerr << "screens: cannot make " << OutDir.string() << ": " << ec.message() << "\n";
    return 1;
  }
  AllScreens();
  return Failed ? 1 : 0;
}
