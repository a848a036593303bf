/*
 * Compiles help source into the index and text records of the help viewer, and turns such records
 * back into source. The compiler first reads all lines into a list of topics, then indexes and
 * checks them, and emits records only when no error was found; a reference may therefore name a
 * topic defined further down. A topic's place in that list is also its index record number. Errors
 * and warnings are collected with their lines, so one run reports as many as it can. The dump goes
 * the other way by record number and puts what it finds wrong into the source as comment lines.
 */
#include "tools/helpc/help_source.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>

#include "devices/cp437.h"
#include "textui/help_format.h"

namespace helpc {

using namespace textui;  // the record formats

namespace {

// Rows 4 to 23 of the help window hold the body, the empty row, the heading and the references.
constexpr int kTextRows = 20;
// " Hilfe: " + title + " " is cut to 76 characters on the top frame: the title shows whole up
// to 68 characters (its closing blank is the first to go).
constexpr std::size_t kTitleShown = kHelpLineLength - 8;

// A topic as read, before any record exists. A reference keeps the topic number, because the
// target's record number is known only once all topics are in, and its source line for the error
// messages.
struct SourceTopic {
  int line = 0;
  std::uint16_t number = 0;
  std::string title;                                // code page 437
  std::vector<std::string> body;                    // code page 437
  std::vector<std::pair<int, std::uint16_t>> refs;  // source line, target topic
};

std::string CodePoint(char32_t cp) {
  // Room for the longest result, U+ with eight digits; shorter values are filled to four, so a tab
  // gives U+0009.
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(cp));
  return buffer;
}

std::string Quoted(char32_t cp) {
  std::string s = "'";
  devices::AppendUtf8(s, cp);
  return s + "' (" + CodePoint(cp) + ")";
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t';
}

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view Trim(std::string_view s) {
  s = TrimLeft(s);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// The first word of s (up to a blank), removed from s.
std::string_view TakeWord(std::string_view& s) {
  // The blanks after the word stay in s: from " 5 Erste Hilfe" it takes "5" and leaves " Erste
  // Hilfe". An s of blanks only gives an empty word.
  s = TrimLeft(s);
  std::size_t n = 0;
  while (n < s.size() && !IsSpace(s[n])) ++n;
  std::string_view word = s.substr(0, n);
  s.remove_prefix(n);
  return word;
}

// The state of one compilation. Statement and the three methods it calls fill topics, IndexTopics
// fills recordOf from them, and CheckTopic and Emit read both, so they have to run in that order.
struct Compiler {
  HelpCompilation result;
  std::vector<SourceTopic> topics;
  // Index record of each topic number (the first, as the viewer finds it).
  std::map<std::uint16_t, std::uint32_t> recordOf;

  void Error(int line, std::string text) { result.errors.push_back({line, std::move(text)}); }
  void Warning(int line, std::string text) { result.warnings.push_back({line, std::move(text)}); }

  // UTF-8 to one help line of code page 437, or nothing after an error.
  std::optional<std::string> HelpLine(std::string_view utf8, int line) {
    std::string out;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
      std::size_t start = pos;
      char32_t cp = devices::DecodeUtf8(utf8, pos);
      // A genuine U+FFFD takes three bytes in UTF-8, so the same code after a step of one byte
      // means a malformed sequence.
      if (cp == 0xFFFD && pos == start + 1) {
        Error(line, "invalid UTF-8 (byte " + std::to_string(pos) + " of the line)");
        return std::nullopt;
      }
      if (cp == '\t') {
        Error(line, "tab character; indent with spaces");
        return std::nullopt;
      }
      if (cp < 0x20 || cp == 0x7F) {
        Error(line, "control character " + CodePoint(cp));
        return std::nullopt;
      }
      // Symbols have codes below 32 as well: the bullet U+2022 is 7. That is why control codes are
      // tested once more after the conversion.
      int b = devices::UnicodeToCp437(cp);
      if (b < 0) {
        Error(line, "character " + Quoted(cp) + " is not in code page 437");
        return std::nullopt;
      }
      // The console acts on these bytes instead of showing their symbols.
      if (b == 7 || b == 8 || b == 10 || b == 13) {
        Error(line, "character " + Quoted(cp) + " is a control code on the DOS screen");
        return std::nullopt;
      }
      out.push_back(static_cast<char>(b));
    }
    // Counted in converted bytes, one per character: 76 times "ä" is 152 bytes of source and still
    // fits.
    if (out.size() > kHelpLineLength) {
      Error(line, "text is " + std::to_string(out.size()) + " characters long; a help line holds " +
                      std::to_string(kHelpLineLength));
      return std::nullopt;
    }
    return out;
  }

  static std::optional<std::uint16_t> Number(std::string_view word) {
    unsigned value = 0;
    // For an unsigned value from_chars takes no sign and no leading blank, and the test of end
    // refuses anything after the digits: "12a" and "-1" fail, "007" is 7. 65536 is read without
    // error and fails the range test.
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size() || value > 0xFFFF)
      return std::nullopt;
    return static_cast<std::uint16_t>(value);
  }

  void Statement(std::string_view line, int lineNo);
  void Body(std::string_view rest, int lineNo);
  void Topic(std::string_view rest, int lineNo);
  void See(std::string_view rest, int lineNo);
  void IndexTopics();
  void CheckTopic(const SourceTopic& t);
  void Emit();
};

// Each line of the source without its line end, numbered from 1; a leading byte-order mark
// is skipped.
template <typename Take>
void ForEachLine(std::string_view utf8, Take&& take) {
  int lineNo = 0;
  std::size_t pos = 0;
  if (utf8.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;
  while (pos < utf8.size()) {
    std::size_t end = utf8.find('\n', pos);
    if (end == std::string_view::npos) end = utf8.size();
    std::string_view line = utf8.substr(pos, end - pos);
    // After a last line without a newline pos is one past the size, which ends the loop too. A
    // newline at the very end gives no extra empty line.
    pos = end + 1;
    ++lineNo;
    // A CR LF line end leaves its CR here, which HelpLine would refuse as a control character.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    take(line, lineNo);
  }
}

void Compiler::Statement(std::string_view line, int lineNo) {
  std::string_view rest = TrimLeft(line);
  // '#' starts a comment only as the first character after the indentation; in a title or body
  // line it is text.
  if (rest.empty() || rest.front() == '#') return;
  if (rest.front() == '|') {
    rest.remove_prefix(1);
    Body(rest, lineNo);
    return;
  }
  std::string_view keyword = TakeWord(rest);
  if (keyword == "topic")
    Topic(rest, lineNo);
  else if (keyword == "see")
    See(rest, lineNo);
  else
    Error(lineNo, "unknown line; expected 'topic N title', '| text', 'see N ...' or '# comment'");
}

void Compiler::Body(std::string_view rest, int lineNo) {
  // Only one blank separates the bar from the text, the others are indentation: "|   x" becomes
  // two blanks and x.
  if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  if (topics.empty()) {
    Error(lineNo, "body line before the first 'topic' line");
    return;
  }
  // A refused line is left out of the body; its error already keeps Emit from running.
  if (auto text = HelpLine(rest, lineNo)) topics.back().body.push_back(*text);
}

void Compiler::Topic(std::string_view rest, int lineNo) {
  std::string_view word = TakeWord(rest);
  auto number = Number(word);
  // Without a number no topic is added, so the lines that follow go to the topic before, if there
  // is one.
  if (!number) {
    Error(lineNo,
          "'topic' needs a topic number from 0 to 65535, found '" + std::string(word) + "'");
    return;
  }
  SourceTopic topic;
  topic.line = lineNo;
  topic.number = *number;
  // A refused title stays empty, but the topic is added all the same, so that references to it do
  // not bring further errors.
  if (auto title = HelpLine(Trim(rest), lineNo)) topic.title = *title;
  // Concerns titles of 69 to 76 characters; HelpLine has refused longer ones.
  if (topic.title.size() > kTitleShown)
    Warning(lineNo, "title is " + std::to_string(topic.title.size()) +
                        " characters long; the window's top frame shows its first " +
                        std::to_string(kTitleShown));
  topics.push_back(std::move(topic));
}

void Compiler::See(std::string_view rest, int lineNo) {
  if (topics.empty()) {
    Error(lineNo, "cross reference before the first 'topic' line");
    return;
  }
  if (Trim(rest).empty()) Error(lineNo, "'see' needs one or more topic numbers");
  // A wrong word does not end the line: "see 2 x 5" stores 2 and 5 and reports x. Several 'see'
  // lines under one topic add up.
  while (!Trim(rest).empty()) {
    std::string_view word = TakeWord(rest);
    if (auto number = Number(word))
      topics.back().refs.push_back({lineNo, *number});
    else
      Error(lineNo, std::string("'").append(word).append("' is not a topic number (0 to 65535)"));
  }
}

void Compiler::IndexTopics() {
  for (std::size_t i = 0; i < topics.size(); ++i) {
    // emplace leaves an existing entry alone, so on a repeated number it still leads to the first
    // definition, whose line the message names.
    auto [it, fresh] = recordOf.emplace(topics[i].number, static_cast<std::uint32_t>(i));
    if (!fresh)
      Error(topics[i].line, "topic " + std::to_string(topics[i].number) +
                                " is already defined in line " +
                                std::to_string(topics[it->second].line));
  }
  if (!topics.empty() && !recordOf.count(0))
    Warning(0, "no topic 0; the installer's help shows topic 0");
}

// Its references exist and fit, and it fits the window's text rows.
void Compiler::CheckTopic(const SourceTopic& t) {
  // Counted from 0, this index is the first reference too many, and the error gets its line.
  if (t.refs.size() > static_cast<std::size_t>(kMaxCrossReferences))
    Error(t.refs[kMaxCrossReferences].first,
          "topic " + std::to_string(t.number) + " has more than " +
              std::to_string(kMaxCrossReferences) + " cross references");
  for (auto [line, target] : t.refs)
    if (!recordOf.count(target))
      Error(line, "cross reference to topic " + std::to_string(target) + ", which is not defined");
  // References also cost the empty row and the heading: 15 body lines and 3 references make 15 + 2
  // + 3 = 20 rows, which just fit.
  std::size_t rows = t.body.size() + (t.refs.empty() ? 0 : 2 + t.refs.size());
  if (rows > static_cast<std::size_t>(kTextRows))
    Error(t.line, "topic " + std::to_string(t.number) + " needs " + std::to_string(rows) +
                      " rows (" + std::to_string(t.body.size()) + " body lines" +
                      (t.refs.empty() ? std::string()
                                      : ", an empty row, the heading and " +
                                            std::to_string(t.refs.size()) + " references") +
                      "); the help window has " + std::to_string(kTextRows));
}

// Per topic an index record, and its title and body lines as line records.
void Compiler::Emit() {
  // Runs on through all topics, as line records are numbered over the whole text file.
  std::uint32_t nextLine = 0;
  auto addLine = [&](const std::string& text) {
    std::uint8_t line[kLineRecordSize];
    EncodeLineRecord(devices::Text<76>(text), line);
    result.text.append(reinterpret_cast<const char*>(line), sizeof line);
    ++nextLine;
  };
  for (const SourceTopic& t : topics) {
    HelpIndexRecord record;
    record.topic = t.number;
    // Taken before addLine counts the title, so it is the title's own record; the body follows
    // directly.
    record.firstRecord = nextLine;
    // The title is counted with the body. CheckTopic allows at most 20 body lines, so the sum of
    // at most 21 fits a byte.
    record.recordCount = static_cast<std::uint8_t>(1 + t.body.size());
    record.refCount = static_cast<std::uint8_t>(t.refs.size());
    // References change from topic numbers to index record numbers: a target that is the third
    // topic of the source is stored as 2. CheckTopic has limited their count and found each
    // target, so the lookup adds no entry to recordOf.
    for (std::size_t k = 0; k < t.refs.size(); ++k)
      record.refRecords[k] = recordOf[t.refs[k].second];
    std::uint8_t bytes[kIndexRecordSize];
    EncodeIndexRecord(record, bytes);
    result.index.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
    addLine(t.title);
    for (const std::string& text : t.body) addLine(text);
  }
}

}  // namespace

HelpCompilation CompileHelpSource(std::string_view utf8) {
  Compiler c;
  ForEachLine(utf8, [&](std::string_view line, int lineNo) { c.Statement(line, lineNo); });
  // Said only when nothing else was reported; a source whose 'topic' lines all failed has its
  // errors already.
  if (c.topics.empty() && c.result.errors.empty()) c.Error(0, "the source defines no topic");
  c.IndexTopics();
  for (const SourceTopic& t : c.topics) c.CheckTopic(t);
  std::stable_sort(c.result.errors.begin(), c.result.errors.end(),
                   [](const auto& a, const auto& b) { return a.line < b.line; });
  // Emit relies on the checks, so any error ends the work here; warnings do not.
  if (!c.result.errors.empty()) return c.result;
  c.Emit();
  c.result.ok = true;
  return c.result;
}

namespace {

std::string Utf8Of(std::string_view cp437) {
  return devices::Cp437ToUtf8(cp437);
}

// Both files seen as arrays of fixed-size records. out and error refer to the strings passed to
// DumpHelpFiles, so problems and notes land in the source at the point reached.
struct Dumper {
  std::string_view index, text;
  std::string& out;
  std::string& error;
  std::uint32_t indexRecords = 0, textRecords = 0;

  void Problem(const std::string& what) {
    // Only the first problem becomes the error text; each one goes into the source as a '#' line,
    // which the compiler skips.
    if (error.empty()) error = what;
    out += "# error: " + what + "\n";
  }

  HelpIndexRecord IndexAt(std::uint32_t n) const {
    // No range test here: n has to be below indexRecords, which the callers see to.
    std::uint8_t bytes[kIndexRecordSize];
    std::copy_n(index.data() + std::size_t{n} * kIndexRecordSize, kIndexRecordSize, bytes);
    return DecodeIndexRecord(bytes);
  }

  // The text of line record n, or nothing when the file has no such record.
  std::optional<std::string> LineAt(std::uint64_t n) {
    if (n >= textRecords) return std::nullopt;
    std::uint8_t bytes[kLineRecordSize];
    std::copy_n(text.data() + n * kLineRecordSize, kLineRecordSize, bytes);
    // Written before the text is returned, so the note stands just above the line it is about.
    if (bytes[0] > kHelpLineLength)
      out += "# note: line record " + std::to_string(n) + " has length " +
             std::to_string(bytes[0]) + "; its 76 characters follow\n";
    return std::string(DecodeLineRecord(bytes).view());
  }
};

}  // namespace

bool DumpHelpFiles(std::string_view index, std::string_view text, std::string& source,
                   std::string& error) {
  source.clear();
  error.clear();
  Dumper d{index, text, source, error};
  // The division drops an incomplete record at the end; the remainder is reported below and not
  // read.
  d.indexRecords = static_cast<std::uint32_t>(index.size() / kIndexRecordSize);
  d.textRecords = static_cast<std::uint32_t>(text.size() / kLineRecordSize);
  if (index.size() % kIndexRecordSize != 0)
    d.Problem("the index file is " + std::to_string(index.size()) +
              " bytes long, not a multiple of " + std::to_string(kIndexRecordSize));
  if (text.size() % kLineRecordSize != 0)
    d.Problem("the text file is " + std::to_string(text.size()) +
              " bytes long, not a multiple of " + std::to_string(kLineRecordSize));

  std::map<std::uint16_t, std::uint32_t> firstWithTopic;
  // emplace keeps the lowest record number of each topic, the one the viewer finds.
  for (std::uint32_t i = 0; i < d.indexRecords; ++i) firstWithTopic.emplace(d.IndexAt(i).topic, i);

  for (std::uint32_t i = 0; i < d.indexRecords; ++i) {
    HelpIndexRecord r = d.IndexAt(i);
    if (i > 0) source += "\n";
    if (firstWithTopic[r.topic] != i)
      d.Problem("index record " + std::to_string(i) + " repeats topic " + std::to_string(r.topic) +
                "; the viewer never shows it");
    auto title = d.LineAt(r.firstRecord);
    if (!title) {
      d.Problem("topic " + std::to_string(r.topic) + ": title record " +
                std::to_string(r.firstRecord) + " is past the end of the text file");
      // With an empty title the heading is still written, and the body lines and references after
      // it.
      title = std::string();
    }
    std::string heading = "topic " + std::to_string(r.topic);
    if (!title->empty()) heading += " " + Utf8Of(*title);
    source += heading + "\n";
    // Record 0 of the topic is the title, read above; a recordCount of 0 or 1 means no body.
    for (std::uint64_t k = 1; k < r.recordCount; ++k) {
      // Widened before adding, so that a firstRecord near the 32-bit limit does not wrap round to
      // a record at the start of the file.
      auto line = d.LineAt(std::uint64_t{r.firstRecord} + k);
      if (!line) {
        d.Problem("topic " + std::to_string(r.topic) + ": line record " +
                  std::to_string(std::uint64_t{r.firstRecord} + k) +
                  " is past the end of the text file");
        // The records after this one lie past the end too, so one report is enough.
        break;
      }
      // The blank after the bar is the one Body takes off, so the text's own indentation survives
      // compiling again.
      source += line->empty() ? "|\n" : "| " + Utf8Of(*line) + "\n";
    }
    // The count comes from the file and may be too large; the limit keeps the loop below within
    // refRecords.
    int refs = std::min<int>(r.refCount, kMaxCrossReferences);
    if (r.refCount > kMaxCrossReferences)
      source += "# note: " + std::to_string(r.refCount) + " cross references, the first " +
                std::to_string(kMaxCrossReferences) + " are used\n";
    std::string see;
    for (int k = 0; k < refs; ++k) {
      if (r.refRecords[k] >= d.indexRecords) {
        d.Problem("topic " + std::to_string(r.topic) + ": cross reference " +
                  std::to_string(k + 1) + " names index record " + std::to_string(r.refRecords[k]) +
                  ", past the end of the index file");
        // Only this reference is dropped; the others still reach the 'see' line.
        continue;
      }
      // Back from index record number to topic number, the reverse of what Emit stores.
      see.append(" ").append(std::to_string(d.IndexAt(r.refRecords[k]).topic));
    }
    if (!see.empty()) source += "see" + see + "\n";
  }
  return error.empty();
}

}  // namespace helpc
