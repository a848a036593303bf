/*
 * Pins the byte layout of the two help record types. Index records are encoded, checked byte by
 * byte and decoded again; line records are decoded with various length bytes, then one is encoded
 * over old contents.
 */
#include "textui/help_format.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "devices/text.h"

namespace {

using textui::HelpIndexRecord;

TEST(HelpFormatTest, IndexRecordLayout) {
  HelpIndexRecord r;
  r.topic = 0x1234;
  r.firstRecord = 0x89ABCDEF;
  r.recordCount = 25;
  r.refCount = 12;
  // Makes the four bytes of each reference differ: number 2 is 0x01020302, stored as 02 03 02 01
  // from offset 38.
  for (int k = 1; k <= 13; ++k) r.refRecords[k - 1] = 0x01020300u + static_cast<std::uint32_t>(k);
  std::uint8_t bytes[86];
  textui::EncodeIndexRecord(r, bytes);
  EXPECT_EQ(bytes[0], 0x34);
  EXPECT_EQ(bytes[1], 0x12);
  EXPECT_EQ(bytes[2], 0xEF);
  EXPECT_EQ(bytes[5], 0x89);
  EXPECT_EQ(bytes[6], 25);
  EXPECT_EQ(bytes[7], 12);
  for (int i = 8; i < 34; ++i) EXPECT_EQ(bytes[i], 0) << i;
  for (int k = 1; k <= 13; ++k) {
    // Thirteen references of 4 bytes from offset 34 end exactly at 86.
    int at = 34 + 4 * (k - 1);
    EXPECT_EQ(bytes[at], k) << k;
    EXPECT_EQ(bytes[at + 1], 0x03);
    EXPECT_EQ(bytes[at + 3], 0x01);
  }
  bytes[20] = 0xAA;  // the unread bytes do not matter
  HelpIndexRecord back = textui::DecodeIndexRecord(bytes);
  EXPECT_EQ(back.topic, r.topic);
  EXPECT_EQ(back.firstRecord, r.firstRecord);
  EXPECT_EQ(back.recordCount, r.recordCount);
  EXPECT_EQ(back.refCount, r.refCount);
  for (int k = 0; k < 13; ++k) EXPECT_EQ(back.refRecords[k], r.refRecords[k]);
}

TEST(HelpFormatTest, LineRecordLengths) {
  std::uint8_t bytes[77];
  for (int i = 0; i < 77; ++i) bytes[i] = static_cast<std::uint8_t>('A' + i % 26);
  // Pairs of length byte and decoded size; 77 and 255 are limited to the 76 characters a record
  // holds.
  for (auto [length, expected] : {std::pair{0, 0}, {5, 5}, {76, 76}, {77, 76}, {255, 76}}) {
    bytes[0] = static_cast<std::uint8_t>(length);
    auto line = textui::DecodeLineRecord(bytes);
    EXPECT_EQ(line.size(), static_cast<std::size_t>(expected)) << length;
    if (expected > 0) {
      EXPECT_EQ(line[0], bytes[1]);
      EXPECT_EQ(line[expected - 1], bytes[expected]);
    }
  }
  devices::Text<76> text(std::string_view("Hallo"));
  textui::EncodeLineRecord(text, bytes);
  EXPECT_EQ(bytes[0], 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + 1), 5), "Hallo");
  // The buffer still held letters, so this proves that encoding clears the tail.
  for (int i = 6; i < 77; ++i) EXPECT_EQ(bytes[i], 0);
}

}  // namespace
