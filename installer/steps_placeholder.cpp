// Placeholders until the installation steps land: the sequence runs straight through.
#include "installer/main_sequence.h"
#include "installer/progress.h"
#include "installer/steps.h"

namespace installer {

void SelectTargetDrive() {}
void NotEnoughSpace() {
  AbortInstall();
}
void EnterTargetDir() {}
void CopyInstallFiles() {}
void CopyFile(const devices::String&, const devices::String&, const devices::String&) {}
void ShowCompletion() {}

int BarFill(double) {
  return 0;
}
void ShowFileLine(const devices::String&) {}
void ShowFileBar(double) {}
void ClearFileLine() {}
void ShowOverallFrame() {}
void ShowOverallBar(double) {}

}  // namespace installer
