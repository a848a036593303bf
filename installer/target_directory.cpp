#include <cstdint>

#include "devices/directory_lock.h"
#include "devices/drives.h"
#include "devices/event_log.h"
#include "devices/io_status.h"
#include "installer/dialog.h"
#include "installer/main_sequence.h"
#include "installer/steps.h"
#include "installer/unattended.h"
#include "textui/key_queue.h"
#include "textui/menu_loop.h"
#include "textui/menus.h"
#include "textui/prompts.h"
#include "textui/text_output.h"
#include "textui/windows.h"

namespace installer {

using devices::String;
using textui::WriteAt;

namespace {

// The directory is there already: the user decides, with " Abbrechen " pre-selected.
void WarnExisting() {
  OpenDialogWindow();
  WriteAt(9, 14, "ACHTUNG! Ein Verzeichnis "_cp + TargetDir.Tail(3) + " existiert bereits auf"_cp);
  String drive = TargetDir;
  drive.Cut(2);
  WriteAt(9, 15, "Festplatte "_cp + drive);
  WriteAt(9, 17, "Durch die Installation können Dateien in"_cp);
  WriteAt(9, 18, "diesem Verzeichnis gelöscht oder über-"_cp);
  WriteAt(9, 19, "schrieben werden. Trotzdem installieren?"_cp);
  ConfirmOrAbort(true);
}

[[noreturn]] void NotCreated() {
  devices::NoteReason("write-error");
  LogFailure("Verzeichnis "_cp + TargetDir + " konnte nicht angelegt werden."_cp);
  OpenDialogWindow();
  WriteAt(9, 15, "Verzeichnis "_cp + TargetDir + " konnte nicht angelegt werden."_cp);
  WriteAt(9, 17, "Bitte überprüfen Sie Ihr System."_cp);
  WriteAt(9, 19, "Installationsprogramm wird angehalten."_cp);
  textui::ClearKeys();
  textui::WaitForOkay(61, 19);
  LogQuestion("directory-not-created", "okay");
  AbortInstall();
}

// Two installers writing into one directory at once would interleave their files: the
// directory is held from here to the end, and a run that finds it held copies nothing.
void HoldTarget() {
  int holder = 0;
  devices::HoldDirectory(TargetDir, holder);
  TargetHeldElsewhere = devices::IOResult() != 0;
  if (TargetHeldElsewhere) LogTargetHeld(TargetDir, holder);
}

}  // namespace

void EnterTargetDir() {
  devices::ChangeDir(TargetDir);
  if (devices::IOResult() == 0) {
    LogTarget(TargetDir, false);
    WarnExisting();
    HoldTarget();
    return;
  }
  devices::MakeDir(TargetDir);
  if (devices::IOResult() != 0) NotCreated();
  devices::ChangeDir(TargetDir);
  if (devices::IOResult() != 0) {
    devices::NoteReason("write-error");
    FatalError("Verzeichnis "_cp + TargetDir + " kann nicht angelegt werden."_cp);
  }
  LogTarget(TargetDir, true);
  HoldTarget();
}

}  // namespace installer
