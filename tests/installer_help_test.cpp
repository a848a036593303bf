// F1 inside the installer's prompts, with the help files missing from the current directory
// (the viewer's message box opens over the prompt) and with them present (the viewer's window
// opens over it): closing the help gives back the prompt row for row, and what follows is
// drawn exactly as in a run without F1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devices/backend.h"
#include "devices/console.h"
#include "installer/main_sequence.h"
#include "tests/installer_scenario.h"
#include "textui/menus.h"
#include "tools/helpc/help_source.h"

namespace {

namespace fs = std::filesystem;
using harness::kEnter;
using harness::kEsc;

enum class Help { kNoF1, kMissing, kPresent };

const char* Name(Help help) {
  switch (help) {
    case Help::kNoF1:
      return "without F1";
    case Help::kMissing:
      return "F1, no help files";
    case Help::kPresent:
      return "F1, help files present";
  }
  return "";
}

void WriteHelpFiles(const fs::path& dir) {
  helpc::HelpCompilation c =
      helpc::CompileHelpSource("topic 0 Installation\n| Hilfe zur Installation.\n");
  ASSERT_TRUE(c.ok);
  harness::WriteFile(dir / "HELP.HIX", c.index);
  harness::WriteFile(dir / "HELP.HLP", c.text);
}

// Every screen the console offers to the backend, from the moment it is armed.
struct FrameRecorder : harness::Relay {
  bool armed = false;
  std::vector<devices::ScreenBuffer> frames;

  void Drawn() override {
    if (armed) frames.push_back(devices::Console.cells);
  }
};

// What a run leaves to compare with a run without F1.
struct Outcome {
  harness::RunResult result;
  std::vector<devices::ScreenBuffer> frames;  // from the Enter that ends the prompt on
  devices::ScreenBuffer end{};                // the last screen
  textui::Menu okay;                          // the Okay button's record at the end
};

// At the prompt the program waits in: F1, then the help's message (Enter) or its window
// (Esc); afterwards the prompt must be on the screen exactly as before F1.
void HelpInsidePrompt(Help help, const fs::path& current) {
  if (help == Help::kNoF1) return;
  auto prompt = std::make_shared<devices::ScreenBuffer>();
  harness::Do([=] {
    *prompt = harness::Snapshot();
    if (help == Help::kPresent) WriteHelpFiles(current);
  });
  harness::Extended(harness::kF1);
  if (help == Help::kMissing) {
    harness::Expect("Hilfedatei HELP.HIX nicht gefunden.");
    harness::Key(kEnter);
  } else {
    harness::Expect(" Hilfe: Installation ");
    harness::Expect("Hilfe zur Installation.");
    harness::Key(kEsc);
  }
  harness::Do([=] { harness::ExpectScreen(*prompt, "the prompt after the help"); });
}

Outcome Finish(FrameRecorder& recorder, harness::RunResult result) {
  Outcome o{result, std::move(recorder.frames), devices::Console.cells, {}};
  if (const textui::Menu* m = textui::FindMenu(textui::OkMenuId)) o.okay = *m;
  return o;
}

void ExpectSameAs(const Outcome& withF1, const Outcome& without) {
  EXPECT_EQ(withF1.result.status, without.result.status);
  ASSERT_FALSE(without.frames.empty());
  ASSERT_EQ(withF1.frames.size(), without.frames.size());
  for (std::size_t i = 0; i < without.frames.size(); ++i) {
    if (withF1.frames[i] == without.frames[i]) continue;
    devices::Console.cells = withF1.frames[i];
    harness::ExpectScreen(without.frames[i], "drawing " + std::to_string(i) + " after the prompt");
    break;
  }
  devices::Console.cells = withF1.end;
  harness::ExpectScreen(without.end, "the last screen");
  // The prompt took its own button away, and no nested one's.
  EXPECT_EQ(withF1.okay.shown, without.okay.shown);
  EXPECT_EQ(withF1.okay.col, without.okay.col);
  EXPECT_EQ(withF1.okay.row, without.okay.row);
  for (int c = 0; c < textui::kSavedColumns; ++c)
    for (int r = 0; r < textui::kSavedRows; ++r)
      ASSERT_EQ(withF1.okay.saved[c][r], without.okay.saved[c][r])
          << "saved cell " << c << ", " << r;
}

// F1 at the prompt, with the help files missing and present, changes nothing that follows.
void ExpectHelpChangesNothing(const std::function<Outcome(Help)>& run) {
  const Outcome without = run(Help::kNoF1);
  for (Help help : {Help::kMissing, Help::kPresent}) {
    SCOPED_TRACE(Name(help));
    ExpectSameAs(run(help), without);
  }
}

// A prompt on the way of an installation into C:\T3 that completes, and how the run gets there.
struct CompletingPrompt {
  const char* name;
  const char* free;         // C:'s free bytes
  bool firstSourceMissing;  // asked for by the diskette prompt, and put there before Enter
  const char* shows;        // a text of the prompt
};

Outcome CompletingRun(const CompletingPrompt& prompt, Help help) {
  scenario::Medium medium;
  harness::Boot();
  medium.Map("C", prompt.free);
  medium.WriteSources({9000, 5000, 4096, 3000, 1753});
  if (prompt.firstSourceMissing) fs::remove(medium.a / "TAVOREN3.001");
  const fs::path t3 = medium.Drive('C') / "T3";
  FrameRecorder recorder;
  harness::Key('i');
  harness::Expect(prompt.shows);
  HelpInsidePrompt(help, t3);
  harness::Do([&] {
    if (prompt.firstSourceMissing)
      harness::WriteFile(medium.a / "TAVOREN3.001", scenario::Content(1, 9000));
    recorder.armed = true;
  });
  harness::Key(kEnter);
  if (prompt.firstSourceMissing) {
    harness::Expect("Festplatte im Verzeichnis C:\\T3 installiert.");
    harness::Key(kEnter);
  }
  harness::RunResult r = harness::Run([] { installer::InstallerMain(); });
  EXPECT_EQ(r.status, 1);
  medium.ExpectCopied(t3);
  return Finish(recorder, r);
}

TEST(HelpInPromptsTest, PromptsOfACompletingInstallation) {
  const CompletingPrompt prompts[] = {
      {"the diskette prompt over the progress window", "C=7000000", true,
       "Bitte die Diskette \"TAVOREN Disk 2\" in Laufwerk"},
      {"the completion screen", "C=10000000", false,
       "Festplatte im Verzeichnis C:\\T3 installiert."},
  };
  for (const CompletingPrompt& prompt : prompts) {
    SCOPED_TRACE(prompt.name);
    ExpectHelpChangesNothing([&](Help help) { return CompletingRun(prompt, help); });
  }
}

// No drive has room: the not-enough-space screen's Okay prompt, in A:\ (the medium).
Outcome NotEnoughSpaceRun(Help help) {
  scenario::Medium medium;
  harness::Boot();
  medium.Map("C", "C=5");
  FrameRecorder recorder;
  harness::Expect("plattenlaufwerk mit genug freiem Speicher gefunden.");
  HelpInsidePrompt(help, medium.a);
  harness::Do([&] { recorder.armed = true; });
  harness::Key(kEnter);
  harness::RunResult r = harness::Run([] { installer::InstallerMain(); });
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 0);
  return Finish(recorder, r);
}

TEST(HelpInPromptsTest, NotEnoughSpaceScreen) {
  ExpectHelpChangesNothing(NotEnoughSpaceRun);
}

}  // namespace
