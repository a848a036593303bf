#include "devices/terminal/code_set.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <string>

namespace devices::terminal {

namespace {

// Lower case, letters and digits only: "ISO-8859-1" and "iso88591" are the same name.
std::string Folded(std::string_view s) {
  std::string folded;
  for (char c : s) {
    if (c >= 'A' && c <= 'Z') folded += static_cast<char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) folded += c;
  }
  return folded;
}

// Where Latin-9 differs from Latin-1: the euro sign, the letters with caron and the ligatures.
struct Latin9Difference {
  unsigned char byte;
  char32_t cp;
};
constexpr Latin9Difference kLatin9[] = {{0xA4, 0x20AC}, {0xA6, 0x0160}, {0xA8, 0x0161},
                                        {0xB4, 0x017D}, {0xB8, 0x017E}, {0xBC, 0x0152},
                                        {0xBD, 0x0153}, {0xBE, 0x0178}};

}  // namespace

CodeSet CodeSetNamed(std::string_view name) {
  std::string_view part = name;
  if (std::size_t dot = part.find('.'); dot != std::string_view::npos) part = part.substr(dot + 1);
  if (std::size_t at = part.find('@'); at != std::string_view::npos) part = part.substr(0, at);
  std::string set = Folded(part);
  if (set == "utf8") return CodeSet::kUtf8;
  if (set == "iso88591" || set == "88591" || set == "latin1") return CodeSet::kLatin1;
  if (set == "iso885915" || set == "885915" || set == "latin9") return CodeSet::kLatin9;
  return CodeSet::kOther;
}

CodeSet CodeSetOfLocaleName(const char* lcAll, const char* lcCtype, const char* lang) {
  for (const char* v : {lcAll, lcCtype, lang}) {
    if (v == nullptr || *v == '\0') continue;
    // "UTF-8" anywhere in the name counts, as it always has ("en_US.UTF-8", "UTF-8").
    if (Folded(v).find("utf8") != std::string::npos) return CodeSet::kUtf8;
    return CodeSetNamed(v);
  }
  return CodeSet::kOther;
}

CodeSet LocaleCodeSet() {
  // A locale object of our own: the process's locale stays "C" for everything else.
  locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0))
    return CodeSetOfLocaleName(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
  const char* name = nl_langinfo_l(CODESET, locale);
  CodeSet set = CodeSetNamed(name != nullptr ? name : "");
  freelocale(locale);
  return set;
}

int LatinByte(CodeSet set, char32_t cp) {
  if (set != CodeSet::kLatin1 && set != CodeSet::kLatin9) return -1;
  if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return -1;  // no control characters
  if (set == CodeSet::kLatin9) {
    for (const Latin9Difference& d : kLatin9) {
      if (d.cp == cp) return d.byte;
      if (d.byte == cp) return -1;  // the Latin-1 character that Latin-9 replaced
    }
  }
  return cp <= 0xFF ? static_cast<int>(cp) : -1;
}

char32_t FromLatinByte(CodeSet set, unsigned char byte) {
  if (set == CodeSet::kLatin9)
    for (const Latin9Difference& d : kLatin9)
      if (d.byte == byte) return d.cp;
  return byte;
}

}  // namespace devices::terminal
