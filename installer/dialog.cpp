/*
 * Opens the window the questions are asked in and puts the install-or-cancel question.
 * BuildConfirmMenu must have run before ConfirmOrAbort, which shows that menu, and the dialog
 * window must be open by then. ConfirmOrAbort returns only when the user agrees.
 */
#include "installer/dialog.h"

#include <cstdint>

#include "devices/event_log.h"
#include "devices/scan_codes.h"
#include "installer/main_sequence.h"
#include "installer/unattended.h"
#include "textui/key_queue.h"
#include "textui/menu_loop.h"
#include "textui/menus.h"
#include "textui/text_output.h"
#include "textui/windows.h"

namespace installer {

void OpenDialogFrame() {
  textui::ShadowFlag = true;
  textui::OpenWindow(DialogWindowId, 7, 12, 71, 23, textui::kDoubleFrame);
}

void OpenDialogWindow() {
  OpenDialogFrame();
  textui::UseWindowColours();
}

void BuildConfirmMenu() {
  textui::CreateMenu(ConfirmMenuId, textui::kSingleFrame);
  textui::AddMenuItem(ConfirmMenuId, kConfirmInstall, " Installieren "_cp, 2);
  textui::AddMenuItem(ConfirmMenuId, kConfirmCancel, " Abbrechen "_cp, 2);
}

void ConfirmOrAbort(bool cancelPreselected) {
  textui::ShowStatus("Wählen Sie \"Installieren\" oder \"Abbrechen\"."_cp);
  textui::ShowMenu(ConfirmMenuId, 53, 18, true);
  // Keys typed before the question stood on the screen must not answer it. The Down key is pushed
  // afterwards, or it would be dropped with them.
  textui::ClearKeys();
  // Moves the bar from " Installieren " to " Abbrechen ", so that Enter alone cancels.
  if (cancelPreselected) textui::PushKey(0, devices::scan::kDown);
  std::int16_t choice = textui::SelectFromMenu(ConfirmMenuId);
  textui::HideMenu(ConfirmMenuId);
  textui::ClearStatus();
  bool install = choice == kConfirmInstall;
  LogQuestion(cancelPreselected ? "existing-directory" : "confirmation",
              install ? "install" : "cancel");
  // Recorded before the abort below, which does not return.
  if (cancelPreselected) RecordExistingDirectory(install);
  if (!install) {
    devices::NoteReason("cancelled");
    AbortInstall();
  }  // Abbrechen, Esc or the close box
  textui::CloseWindow(DialogWindowId);
}

}  // namespace installer
