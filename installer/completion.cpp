#include <cerrno>
#include <cstring>
#include <string>

#include "devices/console.h"
#include "devices/drives.h"
#include "devices/event_log.h"
#include "devices/process.h"
#include "installer/command_line.h"
#include "installer/dialog.h"
#include "installer/main_sequence.h"
#include "installer/steps.h"
#include "installer/unattended.h"
#include "textui/key_queue.h"
#include "textui/prompts.h"
#include "textui/text_output.h"
#include "textui/windows.h"

namespace installer {

using devices::String;
using textui::WriteAt;

namespace {

// The caller learns where the product went: the target directory's host path, as its bytes are,
// and a line end on the --output-fd descriptor. A failed write is reported below the plain
// screen; the installation did complete, so the status stays.
void TellCaller() {
  if (OutputFd < 0) return;
  devices::Resolved target = devices::ResolvePath(TargetDir);
  std::string failure;
  if (target.failure != 0)
    failure = "the target directory is not found";
  else if (!devices::WriteDescriptor(OutputFd, target.hostPath + "\n"))
    failure = std::strerror(errno);
  if (!failure.empty())
    devices::NoteAfterRestore("installer: --output-fd " + std::to_string(OutputFd) + ": " +
                              failure);
}

}  // namespace

void ShowCompletion() {
  const String startCommand(Product.startCommand);
  OpenDialogWindow();
  WriteAt(9, 14, "Das Programm "_cp + Product.name + " ist nun auf Ihrer"_cp);
  WriteAt(9, 15, "Festplatte im Verzeichnis "_cp + TargetDir + " installiert."_cp);
  WriteAt(9, 17, "Zum Start geben Sie bitte folgende Befehle ein, die Sie"_cp);
  WriteAt(9, 18, "jeweils mit der Eingabetaste bestätigen:"_cp);
  WriteAt(9, 20, devices::Char(TargetDir[0]) + ":"_cp);
  WriteAt(9, 21, "CD "_cp + TargetDir.Tail(3));
  WriteAt(9, 22, startCommand);
  for (std::uint8_t row = 20; row <= 22; ++row) WriteAt(29, row, "<ENTER>"_cp);
  textui::ClearKeys();
  textui::WaitForOkay(61, 19);
  LogQuestion("completion", "okay");

  RestorePlainScreen();
  devices::WriteLine("Installation war erfolgreich.\n"_cp);
  devices::Write("Zum Start '"_cp);
  devices::Write(startCommand);
  devices::WriteLine("' eingeben und die Eingabetaste drücken."_cp);
  devices::WriteLine(
      "\nBitte warten Sie noch einige Sekunden, die Dateien werden nun entpackt..."_cp);
  TellCaller();
}

}  // namespace installer
