#include "installer/main_sequence.h"

#include "devices/console.h"
#include "devices/event_log.h"
#include "devices/mouse.h"
#include "devices/process.h"
#include "installer/checksum_list.h"
#include "installer/steps.h"
#include "installer/unattended.h"
#include "textui/screen.h"
#include "textui/windows.h"

namespace installer {

using namespace devices;

Text<79> SourceDir;
std::uint8_t TargetDrive = 0;
Text<79> TargetDir;
bool TargetHeldElsewhere = false;

void InstallerMain() {
  // Status 1 tells whoever started the installer that it installed: the library's own
  // out-of-memory stop must not say so.
  textui::OutOfMemoryStopStatus = 0;
  RunTimeStart();
  ConsoleStart();
  MouseInit();
  // Judged before anything is drawn or written on the target.
  ReadChecksumList(ChecksumsRequired());
  // The display-adapter detection needs no start-up of its own: InitTextUI asks it.
  textui::InitTextUI();
  ReportDamagedList();
  SelectTargetDrive();
  EnterTargetDir();
  CopyInstallFiles();
  CheckInstalledFiles();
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
