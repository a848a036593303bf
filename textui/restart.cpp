#include "textui/restart.h"

#include "devices/machine.h"
#include "textui/answers.h"
#include "textui/help_viewer.h"
#include "textui/key_queue.h"
#include "textui/menus.h"
#include "textui/screen.h"
#include "textui/text_output.h"
#include "textui/windows.h"

namespace textui {

void ResetProgram(devices::Backend& backend, std::uint32_t heapBudget) {
  // Before the heap starts afresh, so that what a previous run left is freed.
  DisposeMenus();
  EmptyWindowStack();
  EmptyStatusStack();
  ShadowFlag = false;
  OutOfMemoryStopStatus = 1;
  EmptyKeyQueue();
  ResetAnswers();
  ResetHelpViewer();
  ResetScreen();
  devices::ResetMachine(backend, heapBudget);
}

}  // namespace textui
