// The two help files: an index of 86-byte records and text of 77-byte lines, no headers,
// all numbers little-endian. The viewer and the help compiler share these routines.
#pragma once

#include <cstdint>

#include "devices/text.h"

namespace textui {

inline constexpr std::uint32_t kIndexRecordSize = 86;
inline constexpr std::uint32_t kLineRecordSize = 77;
inline constexpr std::size_t kHelpLineLength = 76;
inline constexpr int kRefRecordEntries = 13;
inline constexpr int kMaxCrossReferences = 9;  // entries 10 to 13 are never used
inline constexpr std::size_t kRefRecordsOffset = 34;

// One index record as it stands in the file. Bytes 8 to 33 are not read and written as 0.
struct HelpIndexRecord {
  std::uint16_t topic = 0;
  std::uint32_t firstRecord = 0;  // text record of the topic's title
  std::uint8_t recordCount = 0;   // text records of the topic, the title included
  std::uint8_t refCount = 0;
  std::uint32_t refRecords[13]{};  // entry k (1..13) at offset 34 + 4 (k - 1)
};
// An index record from its bytes, and back.
HelpIndexRecord DecodeIndexRecord(const std::uint8_t (&bytes)[kIndexRecordSize]);
void EncodeIndexRecord(const HelpIndexRecord& record, std::uint8_t (&bytes)[kIndexRecordSize]);

// One text line: its characters (a length byte above 76 counts as 76).
devices::Text<76> DecodeLineRecord(const std::uint8_t (&bytes)[kLineRecordSize]);
// The unused tail of the record is written as 0.
void EncodeLineRecord(const devices::Text<76>& line, std::uint8_t (&bytes)[kLineRecordSize]);

}  // namespace textui
