// The installer's dialog window and its Installieren/Abbrechen question.
#pragma once

#include <cstdint>

namespace installer {

// The shadowed, double-framed dialog window (7, 12)-(71, 23); the console's colours stay.
void OpenDialogFrame();
// The dialog window in the window colours.
void OpenDialogWindow();

// The values of " Installieren " and " Abbrechen ".
inline constexpr std::int16_t kConfirmInstall = 1, kConfirmCancel = 2;

// Creates the confirmation menu: " Installieren " and " Abbrechen ".
void BuildConfirmMenu();
// Asks "Installieren" or "Abbrechen" with the confirmation menu at 53, 18 and its status text;
// with 'cancelPreselected' the bar starts on " Abbrechen ". Anything but Installieren ends the
// installation; after Installieren the dialog window is closed.
void ConfirmOrAbort(bool cancelPreselected);

}  // namespace installer
