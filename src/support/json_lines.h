// JSON Lines for standard output: one JSON object per line, built field by field.
//
// Strings are escaped by the JSON library (nlohmann/json); this module only makes sure that what
// it hands over is UTF-8, and writes control characters as \u00XX escapes so that every object
// stays on one line whatever a name holds. Text that is not UTF-8 gets one U+FFFD for each byte
// (8-bit text) or unpaired surrogate (UTF-16) that is not part of a character, and the caller is
// told, so that the object can say its text is lossy.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace kestrove {

// Returns `bytes` as UTF-8 with each byte that is not part of a well-formed UTF-8 sequence
// replaced by U+FFFD; sets *lossy (when given) to whether any was. Never fails.
std::string Utf8FromBytesLossy(std::string_view bytes, bool* lossy);

// Returns UTF-16 `units` as UTF-8 with each unpaired surrogate replaced by U+FFFD; sets *lossy
// (when given) to whether any was. Never fails.
std::string Utf8FromUtf16Lossy(std::u16string_view units, bool* lossy);

// Returns a name or path found on disk as UTF-8 for a JSON object (POSIX: its bytes; Windows: its
// UTF-16 units), as the two functions above; *lossy tells whether anything was replaced.
std::string Utf8FromNativeLossy(platform::NativeStringView text, bool* lossy);

// Returns `utf8` as a JSON string literal, quotes included: escaped by the JSON library, with
// every control character (U+0000-U+001F) as a \u00XX escape. `utf8` must be UTF-8 (see the
// functions above); bytes that are not become U+FFFD.
std::string JsonString(std::string_view utf8);

// One JSON object, written field by field in the order the calls give, as one line.
class TJsonObject {
 public:
  // Starts the object with its first field, "event":`event`.
  explicit TJsonObject(std::string_view event);

  // Adds "key":value. `key` is a plain ASCII name and is written as it stands.
  TJsonObject& Text(std::string_view key, std::string_view utf8);
  TJsonObject& Integer(std::string_view key, std::int64_t value);
  TJsonObject& Unsigned(std::string_view key, std::uint64_t value);
  TJsonObject& Bool(std::string_view key, bool value);
  // Adds the number with two decimals and a point, as the text lines show ages ("45.20").
  TJsonObject& Fixed2(std::string_view key, double value);

  // Returns the object closed, with the platform's line end.
  std::string Line() const;

 private:
  void Key(std::string_view key);
  std::string text_;
};

// Returns the line of {"event":`event`,"message":`message`}: `event` "error" or "info", the
// message as the text line shows it, without time stamp and line end.
std::string JsonMessageLine(std::string_view event, std::string_view message);

}  // namespace kestrove
