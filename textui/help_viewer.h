// The help viewer and its two files: an index of 86-byte records and text of 77-byte lines.
#pragma once

#include <cstdint>

#include "devices/text.h"

namespace textui {

inline constexpr std::int16_t kHelpWindowId = -1;
inline constexpr std::uint32_t kIndexRecordSize = 86;
inline constexpr std::uint32_t kLineRecordSize = 77;

// Base name of both files ("HELP": HELP.HIX and HELP.HLP in the current directory).
extern devices::Text<79> HelpFileName;
// Where the current topic number is read at each request; null means topic 0.
extern const std::uint16_t* HelpTopic;
extern bool HelpBusy;

// One index record as it stands in the file (little-endian).
struct HelpIndexRecord {
  std::uint16_t topic = 0;
  std::uint32_t firstRecord = 0;
  std::uint8_t recordCount = 0;
  std::uint8_t refCount = 0;
  std::uint32_t refRecords[13]{};  // entry k (1..13) at offset 34 + 4 (k - 1)
};
HelpIndexRecord DecodeIndexRecord(const std::uint8_t (&bytes)[kIndexRecordSize]);
void EncodeIndexRecord(const HelpIndexRecord& record, std::uint8_t (&bytes)[kIndexRecordSize]);

// One text line: its characters (a length byte above 76 counts as 76).
devices::Text<76> DecodeLineRecord(const std::uint8_t (&bytes)[kLineRecordSize]);

void HelpViewer();

}  // namespace textui
