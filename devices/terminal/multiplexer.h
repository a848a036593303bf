// What tmux, where the program runs inside it, says of the terminals that show its pane. tmux
// answers the start-up probe as a UTF-8 terminal whatever its clients are; a client that is no
// UTF-8 terminal shows '_' for every character beyond ASCII.
#pragma once

#include <string>

namespace devices::terminal {

enum class ClientsUtf8 {
  kUnknown,   // no tmux found, or it did not say
  kNoClient,  // no terminal shows the pane's session
  kAll,       // every terminal that shows it takes UTF-8
  kNotAll,    // at least one does not
};

// Where tmux is: its socket and the pane, from TMUX and TMUX_PANE in the environment, or in
// that of the nearest process above this one that has them (sudo drops them).
struct TmuxPlace {
  std::string socket, pane;
};
bool FindTmux(TmuxPlace& place);

// Asks tmux (its own command, given a moment at most) about the clients of the pane's session.
ClientsUtf8 TmuxClientsUtf8(const TmuxPlace& place);

// What tmux's answer of client_utf8, one line per client, says.
ClientsUtf8 ReadClientsUtf8(const std::string& lines);

}  // namespace devices::terminal
