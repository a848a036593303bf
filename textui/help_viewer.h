// The help viewer: one topic of HELP.HIX and HELP.HLP in a window, with cross references.
#pragma once

#include <cstdint>

#include "devices/text.h"
#include "textui/help_format.h"  // the records: HelpIndexRecord, Decode/Encode

namespace textui {

inline constexpr std::int16_t kHelpWindowId = -1;

// Base name of both files ("HELP": HELP.HIX and HELP.HLP in the current directory).
extern devices::Text<79> HelpFileName;
// Where the current topic number is read at each request; null means topic 0.
extern const std::uint16_t* HelpTopic;
extern bool HelpBusy;  // set while the viewer runs

// File name, topic and busy flag as at start.
void ResetHelpViewer();

// Shows the current topic until Esc or the close box; does nothing while it already runs.
void HelpViewer();

}  // namespace textui
