// Help files put together record by record for the tests, so that damaged ones can be made too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "devices/cp437.h"
#include "textui/help_format.h"

namespace helptest {

struct HelpFiles {
  std::string index, text;

  std::uint32_t Lines() const { return static_cast<std::uint32_t>(text.size() / 77); }
  std::uint32_t Records() const { return static_cast<std::uint32_t>(index.size() / 86); }

  std::uint32_t Line(std::string_view utf8) {
    std::uint8_t bytes[textui::kLineRecordSize];
    textui::EncodeLineRecord(devices::Text<76>(devices::Utf8ToCp437(utf8)), bytes);
    return RawLine(bytes);
  }
  std::uint32_t RawLine(const std::uint8_t (&bytes)[textui::kLineRecordSize]) {
    text.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
    return Lines() - 1;
  }
  std::uint32_t Index(const textui::HelpIndexRecord& record) {
    std::uint8_t bytes[textui::kIndexRecordSize];
    textui::EncodeIndexRecord(record, bytes);
    index.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
    return Records() - 1;
  }
  // A topic's title and body lines, and its index record; refs are index record numbers.
  std::uint32_t Topic(std::uint16_t topic, std::string_view title,
                      const std::vector<std::string>& body = {},
                      const std::vector<std::uint32_t>& refs = {}) {
    textui::HelpIndexRecord r;
    r.topic = topic;
    r.firstRecord = Line(title);
    for (const auto& line : body) Line(line);
    r.recordCount = static_cast<std::uint8_t>(1 + body.size());
    r.refCount = static_cast<std::uint8_t>(refs.size());
    for (std::size_t k = 0; k < refs.size() && k < 13; ++k) r.refRecords[k] = refs[k];
    return Index(r);
  }
};

}  // namespace helptest
