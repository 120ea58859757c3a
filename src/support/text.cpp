/*
 * Character and string helpers on 8-bit text, most of them counting positions from 1, where 0 or
 * false means nothing found. Case mapping covers ASCII plus the Windows-1252 pairs in
 * kAnsiCasePairs and drives the case-blind searches. ParseInteger64 reads integers with optional
 * thousands grouping, and WordWrap builds on FindLineBreak and FindLastWrapChar. DecodeUtf8
 * underlies the UTF-8 checks, with CodeAt giving undecodable bytes a code that no blank or control
 * test accepts.
 */
#include "support/text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/platform.h"

namespace kestrove {
namespace {

// Upper/lower-case pairs of the Windows-1252 letters beyond ASCII: 0xC0-0xDE with the code 0x20
// above, except the multiplication and division signs (0xD7/0xF7), plus S caron, OE ligature and
// Y diaeresis. Z caron (0x8E/0x9E) stays out, and sharp s (0xDF) has no upper-case partner.
constexpr std::array<std::pair<unsigned char, unsigned char>, 33> kAnsiCasePairs = {{
    {0xC0, 0xE0}, {0xC1, 0xE1}, {0xC2, 0xE2}, {0xC3, 0xE3}, {0xC4, 0xE4}, {0xC5, 0xE5},
    {0xC6, 0xE6}, {0xC7, 0xE7}, {0xC8, 0xE8}, {0xC9, 0xE9}, {0xCA, 0xEA}, {0xCB, 0xEB},
    {0xCC, 0xEC}, {0xCD, 0xED}, {0xCE, 0xEE}, {0xCF, 0xEF}, {0xD0, 0xF0}, {0xD1, 0xF1},
    {0xD2, 0xF2}, {0xD3, 0xF3}, {0xD4, 0xF4}, {0xD5, 0xF5}, {0xD6, 0xF6}, {0xD8, 0xF8},
    {0xD9, 0xF9}, {0xDA, 0xFA}, {0xDB, 0xFB}, {0xDC, 0xFC}, {0xDD, 0xFD}, {0xDE, 0xFE},
    {0x8A, 0x9A}, {0x8C, 0x9C}, {0x9F, 0xFF},
}};

bool Passes(TCharTest test, char c) {
  // A null test passes no character, so trimming with it removes nothing.
  return test != nullptr && test(c);
}

// The number of leading / trailing characters of `s` that pass `test`.
size_t LeadingPassing(std::string_view s, TCharTest test) {
  size_t n = 0;
  while (n < s.size() && Passes(test, s[n])) ++n;
  return n;
}

size_t TrailingPassing(std::string_view s, TCharTest test) {
  size_t n = 0;
  while (n < s.size() && Passes(test, s[s.size() - 1 - n])) ++n;
  return n;
}

}  // namespace

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsWrapChar(char c) {
  return c == ' ' || c == '-' || c == ',';
}

bool FindChar(char c, std::string_view s, size_t* pos, bool ignoreCase) {
  return FindCharFrom(c, s, 1, pos, ignoreCase);
}

bool FindCharExact(char c, std::string_view s, size_t* pos) {
  const size_t found = s.find(c);
  if (found == std::string_view::npos) return false;
  if (pos != nullptr) *pos = found + 1;
  return true;
}

bool FindCharFrom(char c, std::string_view s, size_t start, size_t* pos, bool ignoreCase) {
  // start is 1-based: 0, or a start past the end, finds nothing.
  if (start == 0 || start > s.size()) return false;
  // Without case, the first position holding either case form of `c` is the smaller of the two
  // single searches, found here in one pass.
  const char lower = ignoreCase ? LowerCaseChar(c) : c;
  // With ignoreCase both forms come from the case mapping, so 'e' also finds 'E'.
  const char upper = ignoreCase ? UpperCaseChar(c) : c;
  for (size_t i = start - 1; i < s.size(); ++i) {
    if (s[i] == lower || s[i] == upper) {
      if (pos != nullptr) *pos = i + 1;
      return true;
    }
  }
  return false;
}

bool FindAnyChar(std::string_view set, std::string_view s, size_t start, size_t* pos,
                 bool ignoreCase) {
  if (s.empty()) return false;
  // Mostly none of the characters is there: one pass over `s` tells, before the searches that
  // find the first character of `set` that is.
  if (!ignoreCase && start >= 1 && start <= s.size()) {
    // The prefilter runs only for a case-exact search from a valid start; otherwise the
    // per-character searches decide alone.
    std::array<bool, 256> inSet{};
    for (const char c : set) inSet[static_cast<unsigned char>(c)] = true;
    if (std::none_of(s.begin() + static_cast<std::ptrdiff_t>(start - 1), s.end(),
                     [&inSet](char c) { return inSet[static_cast<unsigned char>(c)]; })) {
      return false;
    }
  }
  // The characters of set are tried in their order, so the result is the position of the first of
  // them that occurs, not the earliest position: set "ab" in "ba" gives 2.
  for (const char c : set) {
    if (FindCharFrom(c, s, start, pos, ignoreCase)) return true;
  }
  return false;
}

size_t PosOfAnyChar(std::string_view set, std::string_view s, bool ignoreCase, bool fromFront) {
  // For a case-blind search, both set and each character of s are upper-cased, so the test works
  // either way round.
  const std::string wanted = ignoreCase ? UpperCaseStr(set) : std::string(set);
  for (size_t n = 0; n < s.size(); ++n) {
    // fromFront walks positions 1, 2 and on; otherwise the walk starts at the end. The result is
    // the earliest or the latest match, 1-based, or 0 for none.
    const size_t i = fromFront ? n : s.size() - 1 - n;
    const char c = ignoreCase ? UpperCaseChar(s[i]) : s[i];
    if (wanted.find(c) != std::string::npos) return i + 1;
  }
  return 0;
}

size_t LastPosOfAnyChar(std::string_view set, std::string_view s, bool ignoreCase) {
  return PosOfAnyChar(set, s, ignoreCase, false);
}

void RemoveChar(std::string* s, size_t start, char c) {
  if (s == nullptr) return;
  // start is 1-based, with 0 taken as 1. Characters before start stay, and the rest are compacted
  // in place: "a-b-c" from 3 without '-' gives "a-bc".
  const size_t from = start == 0 ? 0 : start - 1;
  if (from >= s->size()) return;
  size_t kept = from;
  for (size_t i = from; i < s->size(); ++i) {
    if ((*s)[i] != c) (*s)[kept++] = (*s)[i];
  }
  s->resize(kept);
}

char LowerCaseChar(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  const auto code = static_cast<unsigned char>(c);
  // A linear scan of the 33 pairs; a character without a pair, such as sharp s, comes back
  // unchanged.
  for (const auto& [upper, lower] : kAnsiCasePairs) {
    if (code == upper) return static_cast<char>(lower);
  }
  return c;
}

char UpperCaseChar(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  const auto code = static_cast<unsigned char>(c);
  for (const auto& [upper, lower] : kAnsiCasePairs) {
    if (code == lower) return static_cast<char>(upper);
  }
  return c;
}

std::string MapChars(std::string_view s, TCharMap map) {
  std::string result(s);
  if (map == nullptr) return result;
  for (char& c : result) c = map(c);
  return result;
}

std::string LowerCaseStr(std::string_view s) {
  std::string result(s);
  for (char& c : result) {
    // Only A-Z are folded here, whereas LowerCaseChar also maps the Windows-1252 upper-case
    // letters.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

std::string UpperCaseStr(std::string_view s) {
  return MapChars(s, UpperCaseChar);
}

std::string TrimLeftBy(std::string_view s, TCharTest test) {
  return std::string(s.substr(LeadingPassing(s, test)));
}

std::string TrimRightBy(std::string_view s, TCharTest test) {
  return std::string(s.substr(0, s.size() - TrailingPassing(s, test)));
}

std::string TrimBy(std::string_view s, TCharTest test) {
  // Trims the right end first and then the left of what remains. Text made only of passing
  // characters thus becomes empty, without the two counts overlapping.
  const std::string_view right = s.substr(0, s.size() - TrailingPassing(s, test));
  return std::string(right.substr(LeadingPassing(right, test)));
}

bool SkipChars(std::string_view s, size_t* index, size_t last, bool until, TCharTest test) {
  if (index == nullptr) return false;
  if (last == 0 || last > s.size()) last = s.size();
  // index is 1-based, with 0 taken as 1, and a last of 0 or past the end means the end. With until
  // false the scan passes characters that pass test; with until true it passes those that fail.
  // *index ends on the character that stops it, or at last + 1, which returns false.
  size_t i = *index == 0 ? 1 : *index;
  while (i <= last && Passes(test, s[i - 1]) != until) ++i;
  *index = i;
  return i <= last;
}

bool MatchesAt(std::string_view s, std::string_view sub, size_t pos, bool ignoreCase) {
  // pos is 1-based, and sub must fit entirely from there: "abc", "bc", 2 matches, while "abc",
  // "bcd", 2 fails.
  if (pos == 0 || pos - 1 > s.size() || sub.size() > s.size() - (pos - 1)) return false;
  for (size_t i = 0; i < sub.size(); ++i) {
    const char a = s[pos - 1 + i];
    const char b = sub[i];
    if (ignoreCase ? UpperCaseChar(a) != UpperCaseChar(b) : a != b) return false;
  }
  return true;
}

bool IsLineBreakAt(std::string_view s, size_t pos, TLineBreakKind* kind) {
  if (pos == 0 || pos > s.size()) return false;
  TLineBreakKind found;
  if (s[pos - 1] == '\n') {
    found = lbLF;
  } else if (s[pos - 1] == '\r') {
    // A CR directly followed by LF is one CRLF break at the CR's position; a CR at the end, or
    // before anything else, is a CR break.
    found = pos < s.size() && s[pos] == '\n' ? lbCRLF : lbCR;
  } else {
    return false;
  }
  if (kind != nullptr) *kind = found;
  return true;
}

bool FindLineBreak(size_t* pos, std::string_view s, TLineBreakKind* kind) {
  if (pos == nullptr) return false;
  // Starts at *pos itself (1-based), so a caller steps past a found break by its LineBreakLength
  // before searching again.
  for (size_t p = *pos; p <= s.size(); ++p) {
    if (IsLineBreakAt(s, p, kind)) {
      *pos = p;
      return true;
    }
  }
  return false;
}

size_t LineBreakLength(TLineBreakKind kind) {
  return kind == lbCRLF ? 2 : 1;
}

bool ParseInteger64(std::string_view s, char separator, std::int64_t* value) {
  if (s.empty()) return false;
  const bool negative = s.front() == '-';
  if (negative || s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;

  // Grouping is in use when the fourth character from the end is the separator; then every
  // fourth character from the end must be one, and all others digits.
  const bool grouped = s.size() > 4 && s[s.size() - 4] == separator;
  // Example with ',': "1,234,567" is grouped, since ',' sits fourth from the end. "12,34" is not
  // grouped and fails on its comma, and "1234" is too short to be grouped, so it reads as plain
  // digits.
  for (size_t fromEnd = 1; fromEnd <= s.size(); ++fromEnd) {
    const char c = s[s.size() - fromEnd];
    const bool wantSeparator = grouped && fromEnd % 4 == 0;
    if (wantSeparator ? c != separator : !IsDigit(c)) return false;
  }

  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t number = 0;
  for (const char c : s) {
    if (c == separator && grouped) continue;
    const int digit = c - '0';
    // The magnitude is checked against 2^63 - 1 before each digit, so the accepted range is ±(2^63
    // - 1).
    if (number > (kMax - digit) / 10) return false;
    number = number * 10 + digit;
  }
  if (value != nullptr) *value = negative ? -number : number;
  return true;
}

bool ParseInteger(std::string_view s, char separator, std::int32_t* value) {
  std::int64_t number = 0;
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  // Accepts -2147483647 to 2147483647.
  if (!ParseInteger64(s, separator, &number) || number > kMax || number < -kMax) return false;
  if (value != nullptr) *value = static_cast<std::int32_t>(number);
  return true;
}

std::string IntToShortStr(std::int32_t value) {
  return std::to_string(value);
}

std::string WordToShortStr(std::uint16_t value) {
  return std::to_string(value);
}

std::string ByteToShortStr(std::uint8_t value) {
  return std::to_string(value);
}

bool FindLastWrapChar(std::string_view s, size_t* pos) {
  if (pos == nullptr) return false;
  // Searches backward from *pos, clamped to the length, and returns the 1-based position of the
  // last space, hyphen or comma at or before it.
  for (size_t p = *pos < s.size() ? *pos : s.size(); p >= 1; --p) {
    if (IsWrapChar(s[p - 1])) {
      *pos = p;
      return true;
    }
  }
  return false;
}

std::string WordWrap(std::string_view text, std::string_view indent, std::uint8_t skipLines,
                     std::uint8_t width) {
  // Room for text after the indent; at least one character, so every line makes progress.
  const size_t full = width;
  // For example, width 10 and indent "  " leave room for 8 characters.
  const size_t room = full > indent.size() ? full - indent.size() : 1;

  // Copy the skipped lines as they are. `p` is a 1-based position, as in the search helpers.
  size_t p = 1;
  for (unsigned line = 0; line < skipLines; ++line) {
    TLineBreakKind kind = lbCRLF;
    // With fewer line breaks than skipLines, the text comes back unchanged and unindented.
    if (!FindLineBreak(&p, text, &kind)) return std::string(text);
    p += LineBreakLength(kind);
  }
  std::string result(text.substr(0, p - 1));

  bool wrapped = false;
  while (p <= text.size()) {
    size_t lineBreak = p;
    TLineBreakKind kind = lbCRLF;
    std::string_view line;
    // A line that reaches a break within room is kept whole, and the break itself is dropped; the
    // platform's line end takes its place below.
    if (FindLineBreak(&lineBreak, text, &kind) && lineBreak - p <= room) {
      line = text.substr(p - 1, lineBreak - p);
      p = lineBreak + LineBreakLength(kind);
    } else {
      // One character more than fits: if that one is a wrap character the line may end there.
      const std::string_view piece = text.substr(p - 1, room + 1);
      size_t k = piece.size();
      if (piece.size() <= room) {
        line = piece;
      } else if (!FindLastWrapChar(piece, &k)) {
        line = piece.substr(0, room);
        // With no wrap character, the word is cut hard after room characters.
        k = room;
      } else if (piece[k - 1] == ' ') {
        line = piece.substr(0, k - 1);
      } else {
        // A hyphen or comma stays at the end of its line; only a space is dropped.
        line = piece.substr(0, k);
      }
      p += k;
    }
    result.append(indent).append(line).append(platform::kLineEnd);
    wrapped = true;
  }
  // Drops the line end appended after the last line, so a break at the very end of the text does
  // not survive either.
  if (wrapped) result.resize(result.size() - platform::kLineEnd.size());
  return result;
}

int CompareText(std::string_view a, std::string_view b) {
  const auto fold = [](char c) {
    const auto u = static_cast<unsigned char>(c);
    // Only a-z are folded, and bytes above 0x7F compare by value. A text that is a prefix of the
    // other sorts first: "ab" against "ABC" gives -1.
    return (u >= 'a' && u <= 'z') ? static_cast<unsigned char>(u - ('a' - 'A')) : u;
  };
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = fold(a[i]);
    const unsigned char y = fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

size_t DecodeUtf8(std::string_view s, size_t i, std::uint32_t* code) {
  // Precondition: i < s.size(). Returns the sequence's length and sets *code, or returns 0 and
  // leaves *code alone when the byte starts no well-formed sequence.
  const auto lead = static_cast<unsigned char>(s[i]);
  size_t length;
  std::uint32_t value;
  if (lead < 0x80) {
    *code = lead;
    return 1;
  } else if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    value = lead & 0x1fu;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    value = lead & 0x0fu;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    value = lead & 0x07u;
  } else {
    return 0;
  }
  // A sequence cut off by the end of s is not well-formed.
  if (length > s.size() - i) return 0;
  for (size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(s[i + k]);
    if ((next & 0xc0u) != 0x80u) return 0;
    value = (value << 6) | (next & 0x3fu);
  }
  const std::uint32_t smallest = length == 3 ? 0x800u : 0x10000u;
  // Refuses overlong three- and four-byte forms, UTF-16 surrogates and codes beyond U+10FFFF: E0
  // 80 80 decodes to 0 and is refused.
  if ((length > 2 && value < smallest) || (value >= 0xd800u && value <= 0xdfffu) ||
      value > 0x10ffffu) {
    return 0;
  }
  *code = value;
  return length;
}

bool IsValidUtf8(std::string_view s) {
  std::uint32_t code = 0;
  for (size_t i = 0; i < s.size();) {
    // Runs of ASCII, by far the most of any configuration, pass eight bytes at a time.
    std::uint64_t eight = 0;
    if (s.size() - i >= sizeof eight) {
      std::memcpy(&eight, s.data() + i, sizeof eight);
      // A word with no top bit set holds eight ASCII bytes; a tail shorter than eight bytes is
      // decoded one character at a time.
      if ((eight & 0x8080808080808080u) == 0) {
        i += sizeof eight;
        continue;
      }
    }
    const size_t length = DecodeUtf8(s, i, &code);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

bool IsBlankCode(std::uint32_t c) {
  // Blanks are space and 9 to 13 among ASCII, then a fixed set of Unicode spaces and separators,
  // U+2000 to U+200A among them.
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0d);
  switch (c) {
    case 0x85:
    case 0xa0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202f:
    case 0x205f:
    case 0x3000:
    case 0xfeff: return true;
    default: return c >= 0x2000 && c <= 0x200a;
  }
}

bool IsControlCode(std::uint32_t c) {
  return c <= 0x1f || (c >= 0x7f && c <= 0x9f);
}

namespace {

// The code point of the character that starts at byte `i` of `s`, and its length in *length;
// a byte that starts no well-formed sequence is a character of one byte whose code is kNoCode,
// which no test above passes.
constexpr std::uint32_t kNoCode = 0xffffffffu;
std::uint32_t CodeAt(std::string_view s, size_t i, size_t* length) {
  // Always advances by at least one byte, so the scans below end.
  std::uint32_t code = kNoCode;
  const size_t n = DecodeUtf8(s, i, &code);
  *length = n == 0 ? 1 : n;
  return n == 0 ? kNoCode : code;
}

}  // namespace

bool HasBlankAtEitherEnd(std::string_view s) {
  if (s.empty()) return false;
  size_t length = 0;
  // For example, " a" and "a" followed by U+00A0 both have one; a lone invalid byte at the end is
  // no blank.
  if (IsBlankCode(CodeAt(s, 0, &length))) return true;
  // The last character starts at most three bytes before the last byte; it is the one whose
  // sequence ends exactly at the end.
  for (size_t back = 1; back <= 4 && back <= s.size(); ++back) {
    // An undecodable last byte makes the loop try the byte before it, up to four bytes back; when
    // no sequence ends exactly at the end, the answer is false.
    const size_t start = s.size() - back;
    const std::uint32_t code = CodeAt(s, start, &length);
    if (start + length == s.size() && code != kNoCode) return IsBlankCode(code);
  }
  return false;
}

bool HoldsControl(std::string_view s) {
  for (size_t i = 0, length = 0; i < s.size(); i += length) {
    // C1 controls count only as decoded two-byte sequences: a raw byte 0x85 is not well-formed
    // UTF-8 and so holds no control here.
    if (IsControlCode(CodeAt(s, i, &length))) return true;
  }
  return false;
}

bool HasCommentTail(std::string_view s) {
  for (size_t i = 0, length = 0; i < s.size(); i += length) {
    const std::uint32_t code = CodeAt(s, i, &length);
    // A comment tail is a blank character directly followed by '#' or ';': "x #c" has one, while a
    // "#" at the very start does not.
    if (IsBlankCode(code) && i + length < s.size() &&
        (s[i + length] == '#' || s[i + length] == ';')) {
      return true;
    }
  }
  return false;
}

}  // namespace kestrove
