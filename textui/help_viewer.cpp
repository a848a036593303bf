#include "textui/help_viewer.h"

#include <algorithm>

#include "devices/console.h"
#include "devices/files.h"
#include "devices/io_status.h"
#include "devices/mouse.h"
#include "textui/key_queue.h"
#include "textui/prompts.h"
#include "textui/screen.h"
#include "textui/text_output.h"
#include "textui/windows.h"

namespace textui {

using devices::String;

devices::Text<79> HelpFileName("HELP");
const std::uint16_t* HelpTopic = nullptr;
bool HelpBusy = false;

void ResetHelpViewer() {
  HelpFileName = devices::Text<79>("HELP");
  HelpTopic = nullptr;
  HelpBusy = false;
}

namespace {

// The window covers rows 2 to 24; text stops above its bottom frame.
constexpr int kFirstBodyRow = 4;
constexpr int kBottomFrameRow = 24;
// "- " and a label from column 6 end in column 79 at the latest, inside the right frame.
constexpr std::size_t kReferenceTextLength = 74;

enum class Outcome { kFollow, kEnded };

// One request, from F1 until the viewer returns.
struct Request {
  std::uint16_t topic = 0;  // a copy: following a reference never changes *HelpTopic
  std::uint8_t fore = 0, back = 0;
  bool shadow = false;
  devices::File index, text;
  bool windowOpen = false;
  // The cross references of the topic on the screen.
  int refs = 0;  // selectable by digit: at most 9
  std::uint16_t targets[kMaxCrossReferences]{};
  int firstRefRow = 0;  // the row of reference 1
  int refRows = 0;      // how many of them have a row on the screen (and take clicks)
};

bool Failed() {
  return devices::IOResult() != 0;
}

String FileName(const String& extension) {
  return HelpFileName + "."_cp + extension;
}

// The console acts on BEL, BS, LF and CR; from a damaged file they would move the cursor
// off its line, over the frame or down to scroll the screen, so they show as blanks.
String Shown(const String& text) {
  String out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint8_t c = text[i];
    out.Append(c == 7 || c == 8 || c == 10 || c == 13 ? ' ' : c);
  }
  return out;
}

void SetColours(std::uint8_t fore, std::uint8_t back) {
  devices::TextColor(fore);
  devices::TextBackground(back);
}

void Closing(Request& r) {
  devices::MouseHide();
  if (r.windowOpen) {
    CloseWindow(kHelpWindowId);
    r.windowOpen = false;
  }
  devices::CloseFile(r.text);
  devices::IOResult();
  devices::CloseFile(r.index);
  devices::IOResult();
  ShadowFlag = r.shadow;
  PopStatus();
  RestoreColours(r.fore, r.back);
  HelpBusy = false;
  devices::MouseShow();
}

Outcome Damaged(Request& r, const String& extension) {
  MessageBox("Hilfedatei "_cp + FileName(extension) + " ist fehlerhaft."_cp, String(),
             String("Hilfestellung kann nicht gegeben werden."_cp));
  Closing(r);
  return Outcome::kEnded;
}

bool ReadIndexRecord(devices::File& file, HelpIndexRecord& record) {
  std::uint8_t bytes[kIndexRecordSize];
  devices::ReadRecord(file, bytes);
  if (Failed()) return false;
  record = DecodeIndexRecord(bytes);
  return true;
}

bool ReadLine(devices::File& file, devices::Text<76>& line) {
  std::uint8_t bytes[kLineRecordSize];
  devices::ReadRecord(file, bytes);
  if (Failed()) return false;
  line = DecodeLineRecord(bytes);
  return true;
}

// Moves to record n (from 0) of a help file.
bool SeekTo(devices::File& file, std::uint32_t n) {
  devices::SeekRecord(file, n);
  return !Failed();
}

// Reads index records from the current position until one has the topic.
enum class Search { kFound, kMissing, kDamaged };
Search FindTopic(Request& r, HelpIndexRecord& record) {
  for (;;) {
    bool end = devices::AtEndOfFile(r.index);
    // A file that did not reopen says "not at end"; its read below fails and reports it.
    if (Failed()) end = false;
    if (end) return Search::kMissing;
    if (!ReadIndexRecord(r.index, record)) return Search::kDamaged;
    if (record.topic == r.topic) return Search::kFound;
  }
}

void Follow(Request& r, int reference) {
  devices::MouseHide();
  r.topic = r.targets[reference - 1];
  devices::OpenFileToRead(r.index, FileName(String("HIX"_cp)), kIndexRecordSize);  // rewinds
  devices::IOResult();
  CloseWindow(kHelpWindowId);
  r.windowOpen = false;
}

Outcome Interact(Request& r) {
  for (;;) {
    bool quit = false;
    int chosen = 0;
    if (KeyWaiting()) {
      std::uint8_t c = devices::UpCase(NextKey());
      if (c == 0) {
        NextKey();  // the scan code of an extended key: taken and ignored
      } else if (c == 27) {
        quit = true;
      } else if (c >= '1' && c <= '9' && c - '0' <= r.refs) {
        chosen = c - '0';
      }
    }
    std::int16_t x = 0, y = 0;
    std::uint8_t buttons = 0;
    devices::MouseState(x, y, buttons);
    if (buttons == 1) {
      devices::MouseWaitRelease();
      int column = x / 8 + 1, row = y / 8 + 1;
      if (row == 2 && column >= 3 && column <= 5) {
        quit = true;
      } else if (row >= r.firstRefRow && row < r.firstRefRow + r.refRows) {
        chosen = row - r.firstRefRow + 1;
      }
    }
    if (quit) {
      CloseWindow(kHelpWindowId);
      r.windowOpen = false;
      Closing(r);
      return Outcome::kEnded;
    }
    if (chosen > 0) {
      Follow(r, chosen);
      return Outcome::kFollow;
    }
  }
}

// The empty window with its close box; no references are on the screen yet.
void OpenHelpWindow(Request& r) {
  OpenWindowInColours(kHelpWindowId, 1, 2, 80, kBottomFrameRow, kSingleFrame, HelpFore, HelpBack);
  r.windowOpen = true;
  r.refs = r.firstRefRow = r.refRows = 0;
  SetColours(HelpFore, HelpBack);
  devices::MouseHide();
  WriteAt(3, 2, String("[■]"_cp));
}

// The topic's first line, centred in the top frame.
bool WriteTitle(Request& r, const HelpIndexRecord& topic) {
  devices::Text<76> title;
  if (!SeekTo(r.text, topic.firstRecord) || !ReadLine(r.text, title)) return false;
  String heading = " Hilfe: "_cp + title + " "_cp;
  heading.Cut(kHelpLineLength);
  WriteAt(static_cast<std::uint8_t>(40 - heading.size() / 2), 2, Shown(heading));
  return true;
}

// The topic's other lines from kFirstBodyRow on; row ends below the last one written. Lines
// that no longer fit above the bottom frame are not read.
bool WriteBody(Request& r, const HelpIndexRecord& topic, int& row) {
  row = kFirstBodyRow;
  for (int k = 2; k <= topic.recordCount && row < kBottomFrameRow; ++k, ++row) {
    devices::Text<76> line;
    if (!ReadLine(r.text, line)) return false;
    WriteAt(3, static_cast<std::uint8_t>(row), Shown(line));
  }
  return true;
}

// The targets and labels of the topic's first count references.
bool ReadReferences(Request& r, const HelpIndexRecord& topic, int count,
                    devices::Text<76> (&labels)[kMaxCrossReferences]) {
  for (int k = 1; k <= count; ++k) {
    HelpIndexRecord target;
    if (!SeekTo(r.index, topic.refRecords[k - 1]) || !ReadIndexRecord(r.index, target) ||
        !SeekTo(r.text, target.firstRecord) || !ReadLine(r.text, labels[k - 1]))
      return false;
    r.targets[k - 1] = target.topic;
  }
  return true;
}

// After one empty row, the heading and the numbered references, as many as fit.
void WriteReferences(Request& r, const HelpIndexRecord& topic, int count,
                     const devices::Text<76> (&labels)[kMaxCrossReferences], int row) {
  ++row;  // one row stays empty
  // A heading that would fall on the bottom frame or the status line is left out.
  if (row < kBottomFrameRow) {
    devices::TextColor(HelpAccent);
    WriteAt(3, static_cast<std::uint8_t>(row),
            topic.refCount == 1 ? String("Querverweis:"_cp) : String("Querverweise:"_cp));
  }
  ++row;
  r.refs = count;
  r.firstRefRow = row;
  for (int k = 1; k <= count && row < kBottomFrameRow; ++k, ++row) {
    devices::TextColor(HelpAccent);
    WriteAt(4, static_cast<std::uint8_t>(row), devices::Char(static_cast<std::uint8_t>('0' + k)));
    devices::TextColor(HelpFore);
    String text = "- "_cp + labels[k - 1];
    text.Cut(kReferenceTextLength);  // a long label stops inside the right frame
    WriteAt(6, static_cast<std::uint8_t>(row), Shown(text));
    ++r.refRows;
  }
}

Outcome ShowTopic(Request& r) {
  OpenHelpWindow(r);

  HelpIndexRecord topic;
  switch (FindTopic(r, topic)) {
    case Search::kDamaged:
      return Damaged(r, String("HIX"_cp));
    case Search::kMissing:
      MessageBox(String("Für diesen Punkt ist keine Hilfe verfügbar."_cp), String(), String());
      Closing(r);
      return Outcome::kEnded;
    case Search::kFound:
      break;
  }

  devices::MouseHide();
  int row = 0;
  if (!WriteTitle(r, topic) || !WriteBody(r, topic, row)) return Damaged(r, String("HLP"_cp));
  if (topic.refCount > 0) {
    int count = std::min<int>(topic.refCount, kMaxCrossReferences);
    devices::Text<76> labels[kMaxCrossReferences];
    if (!ReadReferences(r, topic, count, labels)) return Damaged(r, String("HIX"_cp));
    WriteReferences(r, topic, count, labels, row);
  }

  devices::MouseShow();
  return Interact(r);
}

void NotFound(const String& extension) {
  MessageBox("Hilfedatei "_cp + FileName(extension) + " nicht gefunden."_cp, String(),
             String("Hilfestellung kann nicht gegeben werden."_cp));
}

}  // namespace

void HelpViewer() {
  if (HelpBusy) return;
  HelpBusy = true;

  Request r;
  CurrentColours(r.fore, r.back);
  r.shadow = ShadowFlag;
  r.topic = HelpTopic ? *HelpTopic : 0;

  devices::MouseHide();
  PushStatus(String("Hilfestellung mit <ESC> oder Anklicken des Schließfeldes beenden."_cp));

  // Only ever read: opened read-only, so that help works from a medium the user may not write.
  devices::OpenFileToRead(r.index, FileName(String("HIX"_cp)), kIndexRecordSize);
  std::uint16_t status = devices::IOResult();
  // A host without memory for the open is no missing file: the library's memory stop.
  if (status == devices::kInsufficientMemory) OutOfMemoryStop();
  if (status != 0) {
    NotFound(String("HIX"_cp));
    PopStatus();
    devices::MouseShow();
    HelpBusy = false;
    return;
  }
  devices::OpenFileToRead(r.text, FileName(String("HLP"_cp)), kLineRecordSize);
  status = devices::IOResult();
  if (status == devices::kInsufficientMemory) OutOfMemoryStop();
  if (status != 0) {
    NotFound(String("HLP"_cp));
    devices::CloseFile(r.index);
    devices::IOResult();
    PopStatus();
    devices::MouseShow();
    HelpBusy = false;
    return;
  }

  ShadowFlag = false;  // the help window never has a shadow
  while (ShowTopic(r) == Outcome::kFollow) {
  }
}

}  // namespace textui
