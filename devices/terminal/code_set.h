// The character set of the user's locale, which the terminal shows and sends, and the single
// bytes of the Latin sets.
#pragma once

#include <string_view>

namespace devices::terminal {

enum class CodeSet {
  kUtf8,
  kLatin1,  // ISO-8859-1
  kLatin9,  // ISO-8859-15
  kOther,   // ASCII and whatever else: line drawing and plain stand-ins
};

// The set a code set name gives ("UTF-8", "ISO-8859-15", "iso88591", "latin1" ...), or a
// locale name's code set part ("de_DE.ISO-8859-1@euro").
CodeSet CodeSetNamed(std::string_view name);

// The locale's set from the environment's names only: the first set of LC_ALL, LC_CTYPE, LANG.
CodeSet CodeSetOfLocaleName(const char* lcAll, const char* lcCtype, const char* lang);

// The locale's set: what the C library says where the environment's locale exists on this
// machine, else read from its name (ssh passes on a LANG the server often lacks).
CodeSet LocaleCodeSet();

// The byte of a Latin set for a code point, or -1 when the set has none (or is no Latin set).
int LatinByte(CodeSet set, char32_t cp);

// The code point of a byte of a Latin set; Latin-1 for every set that is not Latin-9.
char32_t FromLatinByte(CodeSet set, unsigned char byte);

}  // namespace devices::terminal
