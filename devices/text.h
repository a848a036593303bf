// Counted strings of code page 437 bytes with a fixed capacity; a longer value is cut.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "devices/cp437.h"

namespace devices {

template <std::size_t Capacity>
struct Text {
  static_assert(Capacity <= 255, "a counted string holds at most 255 characters");
  std::uint8_t length = 0;
  std::array<char, Capacity> chars{};

  constexpr Text() = default;
  // Takes code page 437 bytes as they are.
  constexpr explicit Text(std::string_view cp437) { Assign(cp437); }
  template <std::size_t Other>
  constexpr Text(const Text<Other>& other) {  // NOLINT: cutting conversion is the point
    Assign(other.view());
  }

  constexpr void Assign(std::string_view cp437) {
    length = static_cast<std::uint8_t>(std::min(cp437.size(), Capacity));
    for (std::size_t i = 0; i < length; ++i) chars[i] = cp437[i];
  }
  constexpr std::size_t size() const { return length; }
  constexpr bool empty() const { return length == 0; }
  static constexpr std::size_t capacity() { return Capacity; }
  constexpr std::string_view view() const { return std::string_view(chars.data(), length); }
  // Byte i, counted from 0.
  constexpr std::uint8_t operator[](std::size_t i) const {
    return static_cast<std::uint8_t>(chars[i]);
  }
  // Appends one byte unless the string is full.
  constexpr void Append(std::uint8_t c) {
    if (length < Capacity) chars[length++] = static_cast<char>(c);
  }
  template <std::size_t Other>
  constexpr void Append(const Text<Other>& other) {
    for (std::size_t i = 0; i < other.size(); ++i) Append(other[i]);
  }
  // Keeps the first n characters.
  constexpr void Cut(std::size_t n) {
    if (n < length) length = static_cast<std::uint8_t>(n);
  }
  // Characters from position 'from' (counted from 1) on.
  constexpr Text Tail(std::size_t from) const {
    Text t;
    for (std::size_t i = from > 0 ? from - 1 : 0; i < length; ++i) t.Append((*this)[i]);
    return t;
  }
  template <std::size_t Other>
  constexpr bool operator==(const Text<Other>& other) const {
    return view() == other.view();
  }
};

using String = Text<255>;

template <std::size_t A, std::size_t B>
constexpr String operator+(const Text<A>& a, const Text<B>& b) {
  String s(a);
  s.Append(b);
  return s;
}

// A string of n copies of a byte.
inline String Repeat(std::uint8_t c, std::size_t n) {
  String s;
  for (std::size_t i = 0; i < n; ++i) s.Append(c);
  return s;
}

// A one-character string.
inline String Char(std::uint8_t c) {
  String s;
  s.Append(c);
  return s;
}

// The decimal digits of a number.
String Decimal(long long value);

// a to z become A to Z; every other byte stays.
constexpr std::uint8_t UpCase(std::uint8_t c) {
  return c >= 'a' && c <= 'z' ? c - 32 : c;
}
// A copy in which a to z become A to Z; every other byte (code page 437's ä as well) stays.
inline std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(UpCase(static_cast<std::uint8_t>(c)));
  return upper;
}
template <std::size_t N>
Text<N> UpperCase(const Text<N>& text) {
  return Text<N>(UpperCase(text.view()));
}

// UTF-8 text of a counted string, for messages and tests.
template <std::size_t N>
std::string ToUtf8(const Text<N>& t) {
  return Cp437ToUtf8(t.view());
}

// A counted string from UTF-8 text at run time; characters the code page lacks become '?'.
inline String FromUtf8(std::string_view utf8) {
  return String(Utf8ToCp437(utf8));
}

namespace detail {
template <std::size_t N>
struct Utf8Literal {
  char bytes[N]{};
  consteval Utf8Literal(const char (&s)[N]) {  // NOLINT: literal operator argument
    for (std::size_t i = 0; i < N; ++i) bytes[i] = s[i];
  }
  constexpr std::string_view view() const { return std::string_view(bytes, N - 1); }
};

template <std::size_t N>
consteval std::size_t Cp437Length(const Utf8Literal<N>& lit) {
  std::size_t pos = 0, n = 0;
  auto v = lit.view();
  while (pos < v.size()) {
    DecodeUtf8(v, pos);
    ++n;
  }
  return n;
}
}  // namespace detail

}  // namespace devices

// "Grüße"_cp: a UTF-8 literal turned into code page 437 at compile time. A character that the
// code page lacks does not compile.
template <devices::detail::Utf8Literal Lit>
consteval auto operator""_cp() {
  constexpr std::size_t n = devices::detail::Cp437Length(Lit);
  static_assert(n <= 255, "a literal holds at most 255 characters");
  devices::Text<n> t;
  auto v = Lit.view();
  std::size_t pos = 0;
  while (pos < v.size()) {
    int b = devices::UnicodeToCp437(devices::DecodeUtf8(v, pos));
    if (b < 0) throw std::logic_error("character outside code page 437");
    t.Append(static_cast<std::uint8_t>(b));
  }
  return t;
}
