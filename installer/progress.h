// The progress display: a file line with its bar and the overall bar.
#pragma once

#include "devices/text.h"

namespace installer {

inline constexpr int kBarWidth = 61;

// Cells a bar fills for a fraction: clamped to 0..1, times 61, halves rounded up.
int BarFill(double fraction);

void ShowFileLine(const devices::String& name);
void ShowFileBar(double fraction);
void ClearFileLine();
void ShowOverallFrame();
void ShowOverallBar(double fraction);

}  // namespace installer
