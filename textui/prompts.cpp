// Placeholder until the prompts land.
#include "textui/prompts.h"

namespace textui {

void WaitForOkay(std::uint8_t, std::uint8_t) {}
void MessageBox(const devices::String&, const devices::String&, const devices::String&) {}

}  // namespace textui
