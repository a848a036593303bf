/*
 * Converts help index and line records between their fixed byte layout and values in memory, byte
 * by byte, so the result does not depend on the machine's byte order or on struct padding. Each
 * decoder has an encoder that mirrors it, and an offset changed in one must change in the other.
 */
#include "textui/help_format.h"

#include <algorithm>

namespace textui {

namespace {

std::uint32_t Read32(const std::uint8_t* p) {
  // Widened before shifting: a byte of 0x80 or more shifted by 24 would not fit a signed 32-bit
  // int.
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

void Write32(std::uint8_t* p, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

HelpIndexRecord DecodeIndexRecord(const std::uint8_t (&bytes)[kIndexRecordSize]) {
  HelpIndexRecord record;
  record.topic = static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
  record.firstRecord = Read32(bytes + 2);
  record.recordCount = bytes[6];
  record.refCount = bytes[7];
  // Thirteen entries of 4 bytes from offset 34 end at 34 + 52 = 86, the record's size.
  for (int k = 0; k < kRefRecordEntries; ++k)
    record.refRecords[k] = Read32(bytes + kRefRecordsOffset + 4 * k);
  return record;
}

void EncodeIndexRecord(const HelpIndexRecord& record, std::uint8_t (&bytes)[kIndexRecordSize]) {
  std::fill(std::begin(bytes), std::end(bytes), std::uint8_t{0});
  bytes[0] = static_cast<std::uint8_t>(record.topic);
  bytes[1] = static_cast<std::uint8_t>(record.topic >> 8);
  Write32(bytes + 2, record.firstRecord);
  bytes[6] = record.recordCount;
  bytes[7] = record.refCount;
  for (int k = 0; k < kRefRecordEntries; ++k)
    Write32(bytes + kRefRecordsOffset + 4 * k, record.refRecords[k]);
}

devices::Text<76> DecodeLineRecord(const std::uint8_t (&bytes)[kLineRecordSize]) {
  // A length beyond the record's 76 characters comes only from a damaged file: take them all.
  std::size_t length = std::min<std::size_t>(bytes[0], kHelpLineLength);
  devices::Text<76> line;
  for (std::size_t i = 0; i < length; ++i) line.Append(bytes[1 + i]);
  return line;
}

void EncodeLineRecord(const devices::Text<76>& line, std::uint8_t (&bytes)[kLineRecordSize]) {
  std::fill(std::begin(bytes), std::end(bytes), std::uint8_t{0});
  bytes[0] = static_cast<std::uint8_t>(line.size());
  // Byte 0 is the length, so 76 characters fill bytes 1 to 76, the last of the record.
  for (std::size_t i = 0; i < line.size(); ++i) bytes[1 + i] = line[i];
}

}  // namespace textui
