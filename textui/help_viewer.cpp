// Placeholder until the help viewer lands: F1 shows nothing yet.
#include "textui/help_viewer.h"

namespace textui {

devices::Text<79> HelpFileName = devices::Text<79>("HELP");
const std::uint16_t* HelpTopic = nullptr;
bool HelpBusy = false;

void HelpViewer() {}

}  // namespace textui
