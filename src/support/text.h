// Text utilities: free functions on 8-bit strings (the ANSI code page on Windows) shared by the
// option framework, the tool's option checks and the help output.
//
// Character tests, character searches, case conversion, trimming, line-break scanning, integer
// parsing with thousands separators, short decimal texts and the word wrap of the help text. None
// of them keeps state or fails: a search that finds nothing answers false or position 0.
//
// Positions count from 1; position 0 means "not found". A position-out pointer may be null; it is
// written only on success. Every index is checked against the string, so no input reads outside
// it. Case-insensitive comparisons use the case table of UpperCaseChar / LowerCaseChar: ASCII
// letters plus the Windows-1252 letters, identical on every platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrove {

// A test on one character, such as IsSpace. A null test passes no character.
using TCharTest = bool (*)(char c);
// A mapping of one character to another, such as UpperCaseChar.
using TCharMap = char (*)(char c);

// The kinds of line break: CR followed by LF, LF alone, CR not followed by LF.
enum TLineBreakKind : unsigned char { lbCRLF = 0, lbLF = 1, lbCR = 2 };

// Character tests.

// Returns whether `c` is one of the digits "0" to "9".
bool IsDigit(char c);
// Returns whether `c` is a blank: the space or one of the codes 9 to 13 (TAB, LF, VT, FF, CR).
// The non-breaking space (0xA0) and NUL are not blanks.
bool IsSpace(char c);
// Returns whether `c` is a point where the word wrap may break a line: space, "-" or ",".
bool IsWrapChar(char c);

// Character search. With `ignoreCase`, two characters match when their UpperCaseChar forms are
// equal.

// Returns whether `c` occurs in `s`; *pos receives the position of its first occurrence.
bool FindChar(char c, std::string_view s, size_t* pos = nullptr, bool ignoreCase = false);
// Returns whether `c` occurs in `s`, compared exactly; *pos receives its first position.
bool FindCharExact(char c, std::string_view s, size_t* pos = nullptr);
// Returns whether `c` occurs in `s` at or after position `start`; *pos receives the first such
// position. A start of 0 or beyond the end of `s` finds nothing.
bool FindCharFrom(char c, std::string_view s, size_t start, size_t* pos = nullptr,
                  bool ignoreCase = false);
// Tries the characters of `set` one after another, in the order of `set`, with FindCharFrom from
// `start`. Returns true at the first one that occurs in `s`, and *pos receives the position of
// that character, which need not be the leftmost match of the whole set. Returns false when `s`
// or `set` is empty or no character of `set` occurs.
bool FindAnyChar(std::string_view set, std::string_view s, size_t start, size_t* pos = nullptr,
                 bool ignoreCase = false);
// Returns the position of the first (`fromFront`) or last character of `s` that belongs to
// `set`, or 0 when there is none.
size_t PosOfAnyChar(std::string_view set, std::string_view s, bool ignoreCase, bool fromFront);
// Returns the position of the last character of `s` that belongs to `set`, or 0 when there is
// none.
size_t LastPosOfAnyChar(std::string_view set, std::string_view s, bool ignoreCase);
// Deletes from *s every occurrence of `c` at or after position `start` (0 counts as 1). Does
// nothing when `s` is null or `start` lies beyond its end.
void RemoveChar(std::string* s, size_t start, char c);

// Case conversion.

// Returns "A"-"Z" as "a"-"z" and the Windows-1252 upper-case letters as their lower-case
// partners; every other character unchanged.
char LowerCaseChar(char c);
// Returns "a"-"z" as "A"-"Z" and the Windows-1252 lower-case letters as their upper-case
// partners; every other character unchanged.
char UpperCaseChar(char c);
// Returns a string of the same length with each character of `s` passed through `map`; `s`
// unchanged when `map` is null.
std::string MapChars(std::string_view s, TCharMap map);
// Returns `s` with the ASCII letters "A"-"Z" lower-cased; every other character unchanged.
std::string LowerCaseStr(std::string_view s);
// Returns `s` with every character passed through UpperCaseChar.
std::string UpperCaseStr(std::string_view s);

// Compares two texts byte by byte as unsigned numbers, with only the ASCII letters a-z folded to
// A-Z; a text that is a prefix of the other comes first. Returns -1, 0 or +1.
int CompareText(std::string_view a, std::string_view b);

// Trimming.

// Returns `s` without its leading characters that pass `test`.
std::string TrimLeftBy(std::string_view s, TCharTest test);
// Returns `s` without its trailing characters that pass `test`.
std::string TrimRightBy(std::string_view s, TCharTest test);
// Returns `s` without its leading and trailing characters that pass `test`; empty when every
// character passes.
std::string TrimBy(std::string_view s, TCharTest test);

// Scanning.

// Advances *index (a position, 0 counts as 1) while the character at it passes `test` (`until`
// false) or fails it (`until` true), stopping after position `last` (0 or beyond the end means
// the end of `s`). Returns whether the index stopped at or before `last`, that is on a character
// that ended the skip; false also when `index` is null.
bool SkipChars(std::string_view s, size_t* index, size_t last, bool until, TCharTest test);
// Returns whether `sub` stands in `s` starting at position `pos`; false when it would reach past
// the end or `pos` is 0. An empty `sub` matches at every position from 1 to the length plus one.
bool MatchesAt(std::string_view s, std::string_view sub, size_t pos, bool ignoreCase);
// Returns whether a line break starts at position `pos` of `s` (CR LF, LF, or CR not followed by
// LF); *kind (may be null) receives its kind. False for a position outside 1 to the length.
bool IsLineBreakAt(std::string_view s, size_t pos, TLineBreakKind* kind);
// Looks for the first line break at or after position *pos. Returns true, stores its position in
// *pos and its kind in *kind (may be null); otherwise returns false and leaves both unchanged.
// Inside a CR LF pair the CR is found first. False when `pos` is null.
bool FindLineBreak(size_t* pos, std::string_view s, TLineBreakKind* kind);
// Returns the number of characters of a line break of `kind`: 2 for CR LF, else 1.
size_t LineBreakLength(TLineBreakKind kind);

// Numbers.

// Returns whether `s` is a decimal integer from -2147483647 to 2147483647: an optional "+" or
// "-", then digits. When `s` (without its sign) is longer than 4 characters and its fourth
// character from the end is `separator`, every fourth character from the end must be
// `separator` ("1.234.567"). No blanks are accepted. On success *value (may be null) receives
// the number; on failure it is left unchanged.
bool ParseInteger(std::string_view s, char separator, std::int32_t* value = nullptr);
// The same in 64 bits: a number from -9223372036854775807 to 9223372036854775807.
bool ParseInteger64(std::string_view s, char separator, std::int64_t* value = nullptr);
// Return the shortest decimal text of the value ("-" before a negative one); never fail.
std::string IntToShortStr(std::int32_t value);
std::string WordToShortStr(std::uint16_t value);
std::string ByteToShortStr(std::uint8_t value);

// Word wrap.

// Looks from position *pos (clamped to the length of `s`) back to 1 for a character that passes
// IsWrapChar. Returns true and stores its position in *pos; otherwise returns false and leaves
// *pos unchanged (also when `pos` is null).
bool FindLastWrapChar(std::string_view s, size_t* pos);
// Returns `text` wrapped to lines of `width` characters, the `indent` included.
//
// The first `skipLines` lines are copied unchanged, with their line breaks as they were; when
// `text` holds fewer line breaks than that, the whole text is returned unchanged. Every further
// line becomes `indent` plus at most width - |indent| characters. A line that is too long breaks
// at its last wrap character that still fits: a blank there is dropped, while a "-" or "," ends
// the line (which may then be width + 1 long); a word with no wrap character is cut hard. Each
// line of the wrapped part ends with platform::kLineEnd, whatever line break it had, except the
// last, which has none. When the indent leaves no room, each line carries one character.
// Never fails.
std::string WordWrap(std::string_view text, std::string_view indent, std::uint8_t skipLines,
                     std::uint8_t width);

// Returns whether `s` is well-formed UTF-8: every sequence complete, shortest form, no
// surrogates, nothing above U+10FFFF. The empty text and plain ASCII are.
bool IsValidUtf8(std::string_view s);

// Decodes the UTF-8 sequence that starts at byte `i` of `s` (i < s.size()). Returns its length
// (1 to 4) and stores the code point in *code; returns 0 when no well-formed sequence starts
// there (a stray continuation byte, a cut or overlong sequence, a surrogate, or a value above
// U+10FFFF), leaving *code unchanged.
size_t DecodeUtf8(std::string_view s, size_t i, std::uint32_t* code);

// Text that hides: characters that change what a value means without being seen. The text is
// UTF-8; a byte that begins no well-formed sequence counts as a character of its own that is
// neither a blank nor a control character (a POSIX file name may hold such bytes).

// Returns whether the code point `c` is a blank: the space, TAB, LF, VT, FF, CR, U+0085, U+00A0,
// U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000 or U+FEFF.
bool IsBlankCode(std::uint32_t c);
// Returns whether the code point `c` is a control character: U+0000-U+001F or U+007F-U+009F.
bool IsControlCode(std::uint32_t c);
// Returns whether the first or the last character of `s` is a blank (IsBlankCode); false for the
// empty text.
bool HasBlankAtEitherEnd(std::string_view s);
// Returns whether any character of `s` is a control character (IsControlCode).
bool HoldsControl(std::string_view s);
// Returns whether a blank (IsBlankCode) in `s` is directly followed by '#' or ';', the start of a
// comment in a configuration file.
bool HasCommentTail(std::string_view s);

}  // namespace kestrove
