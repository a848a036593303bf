#include "devices/machine.h"

#include "devices/console.h"
#include "devices/drives.h"
#include "devices/event_log.h"
#include "devices/files.h"
#include "devices/io_status.h"
#include "devices/keyboard.h"
#include "devices/mouse.h"
#include "devices/mouse_driver.h"
#include "devices/process.h"

namespace devices {

void ResetMachine(Backend& backend, std::uint32_t heapBudget) {
  UseBackend(&backend);
  ResetEventLog();
  ResetFiles();
  IOResult();  // read, so cleared; after the files, whose closing may leave a status
  ResetHeap(heapBudget);
  Drives = DriveTable{};
  RunTimeStart();
  ConsoleStart();
  ResetKeyboard();
  ResetMouseDriver();
  MouseInit();
}

}  // namespace devices
