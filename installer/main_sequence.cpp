#include "installer/main_sequence.h"

#include "devices/console.h"
#include "devices/event_log.h"
#include "devices/mouse.h"
#include "devices/process.h"
#include "installer/steps.h"
#include "installer/unattended.h"
#include "textui/screen.h"

namespace installer {

using namespace devices;

Text<79> SourceDir;
std::uint8_t TargetDrive = 0;
Text<79> TargetDir;
bool TargetHeldElsewhere = false;

const std::array<InstallFile, 5> InstallFiles = {{
    {"TAVOREN3.001"_cp, "FILE1.EXE"_cp, "TAVOREN Disk 2"_cp, 0.25},
    {"TAVOREN3.002"_cp, "FILE2.EXE"_cp, "TAVOREN Disk 1"_cp, 0.5},
    {"TAVOREN3.003"_cp, "FILE3.EXE"_cp, "TAVOREN Disk 1"_cp, 0.75},
    {"TAVOREN3.004"_cp, "FILE4.EXE"_cp, "TAVOREN Disk 1"_cp, 1.0},
    {"BESTELL.DOC"_cp, "BESTELL.DOC"_cp, "TAVOREN Disk 1"_cp, -1.0},
}};

void InstallerMain() {
  RunTimeStart();
  ConsoleStart();
  MouseInit();
  // The display-adapter detection needs no start-up of its own: InitTextUI asks it.
  textui::InitTextUI();
  SelectTargetDrive();
  EnterTargetDir();
  CopyInstallFiles();
  ShowCompletion();
  FinishRecord();
  NoteOutcome(1, "installed");
  Halt(1);
}

void RestorePlainScreen() {
  MouseHide();
  textui::RestoreCursor();
  TextBackground(0);
  TextColor(15);
  ClearWindow();
}

void FatalError(const String& message) {
  LogFailure(message);
  RestorePlainScreen();
  WriteLine("Folgender Fehler ist aufgetreten:\n"_cp);
  WriteLine(message);
  WriteLine("\nDie Installation wurde nicht ordnungsgemäß beendet. Das Programm ist nicht"_cp);
  WriteLine("installiert."_cp);
  Halt(0);
}

void OutOfMemory() {
  NoteReason("out-of-memory");
  FatalError("Speicherüberlauf - Programm angehalten"_cp);
}

void AbortInstall() {
  RestorePlainScreen();
  Halt(0);
}

}  // namespace installer
