/*
 * Finds the directory the program was started from, settles the target drive and directory, and
 * asks for the final consent. SelectTargetDrive runs the steps in order: the scan fills the drive
 * menu, and the number of drives offered decides between the error exit, the single drive and the
 * menu. The results stay in the globals SourceDir, TargetDrive and TargetDir, which the
 * confirmation shows. Both the error exit and a refused confirmation end the program, so a return
 * means that the copy may start.
 */
#include <cstdint>
#include <string>

#include "devices/drives.h"
#include "devices/event_log.h"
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

constexpr int kMaxDrives = 5;
constexpr std::uint8_t kFirstHardDisk = 3;  // C:
constexpr std::uint8_t kLastDrive = 26;     // Z:

// Drives count from 1 for A:, so 3 gives 67, the code of 'C'.
std::uint8_t DriveLetter(std::uint8_t drive) {
  return static_cast<std::uint8_t>(drive + 64);
}

}  // namespace

// Cuts the program's path behind its last backslash, which stays, so that a file name can be
// appended directly: C:\SETUP\X.EXE becomes C:\SETUP\. Without a backslash SourceDir ends up
// empty.
void FindSourceDir() {
  devices::Text<79> path = devices::ProgramPath();
  SourceDir = UpperCase(path);
  while (!SourceDir.empty() && SourceDir[SourceDir.size() - 1] != '\\')
    SourceDir.Cut(SourceDir.size() - 1);
}

namespace {

void ShowWelcomeWindow() {
  textui::ShadowFlag = true;
  textui::OpenWindow(WelcomeWindowId, 7, 2, 71, 10, textui::kDoubleFrame);
  textui::UseWindowColours();
  textui::WriteCentred(4, "Installationsprogramm für "_cp + Product.name);
  if (!Product.copyright.empty()) textui::WriteCentred(6, String(Product.copyright));
  textui::WriteCentred(7, "Alle Rechte vorbehalten."_cp);
  textui::WriteCentred(8, "Nur zur Installation auf einem Rechner lizenziert."_cp);
}

void BuildMenus() {
  BuildConfirmMenu();
  textui::CreateMenu(DriveMenuId, textui::kSingleFrame);
}

// Offers the drives the scan found in the drive menu. Gives the number offered and the last
// one found.
int ScanDrives(std::uint8_t& lastFound) {
  DriveScan scan = ScanForDrives();
  for (int i = 0; i < scan.count; ++i) {
    const ScannedDrive& d = scan.drives[static_cast<std::size_t>(i)];
    // Refused drives are logged too, though they never reach the menu.
    LogDrive(d.drive, d.free, d.offered);
    if (!d.offered) continue;
    String text = " "_cp + devices::Char(DriveLetter(d.drive)) + ": "_cp;
    // The drive number is the item's value. It is at least 3, so ChooseDrive can take 0 to mean
    // that nothing was chosen.
    textui::AddMenuItem(DriveMenuId, d.drive, text, 2);
    lastFound = d.drive;
  }
  return scan.offered;
}

std::uint8_t ChooseDrive() {
  WriteAt(9, 14, "Bitte wählen Sie das Ziellaufwerk aus, auf dem das"_cp);
  WriteAt(9, 15, "Programm installiert werden soll."_cp);
  WriteAt(9, 17, "Steuern Sie dazu den Auswahlbalken im Fenster rechts"_cp);
  WriteAt(9, 18, "mit den Pfeiltasten auf das gewünschte Laufwerk und"_cp);
  WriteAt(9, 19, "drücken Sie dann die Eingabetaste:"_cp);
  // The menu can end with 0 (Left, Right, Alt+letter, a click on the top row) without a
  // drive: it is shown again, with the keys it pushed back dropped, until one is chosen.
  std::int16_t chosen = 0;
  while (chosen == 0) {
    textui::ShowMenu(DriveMenuId, 63, 14, false);
    textui::ShowStatus("Wählen Sie das Ziellaufwerk aus"_cp);
    textui::ClearKeys();
    chosen = textui::SelectFromMenu(DriveMenuId);
    textui::HideMenu(DriveMenuId);
  }
  std::uint8_t drive = static_cast<std::uint8_t>(chosen);
  LogQuestion("drive", std::string(1, static_cast<char>(DriveLetter(drive))) + ":");
  RecordDrive(drive);
  textui::ClearStatus();
  // Closing and reopening the window removes the text of this question before Confirm writes its
  // own.
  textui::CloseWindow(DialogWindowId);
  OpenDialogWindow();
  return drive;
}

void Confirm() {
  WriteAt(9, 14, "Programm "_cp + Product.name + " wird installiert"_cp);
  WriteAt(9, 16, "von : "_cp + SourceDir);
  WriteAt(9, 17, "nach: "_cp + TargetDir);
  WriteAt(9, 19, "Drücken Sie <I>, um die Installation zu"_cp);
  WriteAt(9, 20, "starten oder <A> oder <ESC>, um das In-"_cp);
  WriteAt(9, 21, "stallationsprogramm abzubrechen und zu"_cp);
  WriteAt(9, 22, "DOS zurückzukehren."_cp);
  ConfirmOrAbort(false);
}

}  // namespace

// From C: upwards; stops at the first drive that does not exist and after five offered.
DriveScan ScanForDrives() {
  DriveScan scan;
  std::uint8_t drive = kFirstHardDisk;
  for (;;) {
    // A negative result marks a drive that does not exist. It is never above the threshold, so it
    // is not offered, but it is still stored as the last entry.
    std::int32_t free = devices::DiskFree(drive);
    bool offered = free > Product.requiredFreeBytes;
    scan.drives[static_cast<std::size_t>(scan.count++)] = ScannedDrive{drive, free, offered};
    if (offered) ++scan.offered;
    ++drive;
    // Tested after the entry is stored. When too few drives qualify and none is missing, the scan
    // runs from 3 to 26 and leaves 24 entries.
    if (scan.offered == kMaxDrives || free < 0 || drive > kLastDrive) break;
  }
  return scan;
}

void SelectTargetDrive() {
  FindSourceDir();
  ShowWelcomeWindow();
  OpenDialogWindow();
  WriteAt(9, 14, "Bitte warten, Installationsprogramm ermittelt mögliche Ziel-"_cp);
  WriteAt(9, 15, "laufwerke..."_cp);
  BuildMenus();

  std::uint8_t lastFound = 0;
  int count = ScanDrives(lastFound);
  // Does not return, so below this line at least one drive was offered and lastFound is set.
  if (count == 0) NotEnoughSpace();
  // Blanks out the waiting message, whose two lines are 60 and 12 characters long.
  WriteAt(9, 14, devices::Repeat(' ', 60));
  WriteAt(9, 15, devices::Repeat(' ', 12));

  // A single qualifying drive is taken without asking; with several, the menu decides.
  TargetDrive = count == 1 ? lastFound : ChooseDrive();
  // Drive 3 and the directory T3 give C:\T3, without a closing backslash.
  TargetDir = devices::Char(DriveLetter(TargetDrive)) + ":\\"_cp + Product.directory;
  Confirm();
}

void NotEnoughSpace() {
  textui::CloseWindow(DialogWindowId);
  OpenDialogWindow();
  WriteAt(10, 13, "Das Installationsprogramm hat in Ihrem Rechner kein Fest-"_cp);
  WriteAt(10, 14, "plattenlaufwerk mit genug freiem Speicher gefunden."_cp);
  WriteAt(10, 16, "Um das Programm zu installieren benötigen Sie mindestens"_cp);
  // The division drops the rest: 6000000 bytes are shown as 5859 Kilobyte.
  WriteAt(10, 17,
          devices::Decimal(Product.requiredFreeBytes / 1024) +
              " Kilobyte freien Speicherplatz auf der Festplatte."_cp);
  WriteAt(10, 19, "Löschen Sie nicht mehr benötigte Dateien von"_cp);
  WriteAt(10, 20, "Ihrer Festplatte und starten Sie das Installa-"_cp);
  WriteAt(10, 21, "tionsprogramm danach erneut."_cp);
  // A key typed during the scan must not dismiss the message before it is read.
  textui::ClearKeys();
  devices::NoteReason("no-drive");
  LogFailure(
      "Das Installationsprogramm hat in Ihrem Rechner kein Festplattenlaufwerk mit genug "
      "freiem Speicher gefunden."_cp);
  textui::WaitForOkay(61, 19);
  LogQuestion("not-enough-space", "okay");
  AbortInstall();
}

}  // namespace installer
