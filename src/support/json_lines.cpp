/*
 * Converts text to UTF-8 and builds JSON objects that each fit on one line. The lossy converters
 * keep each well-formed character, put U+FFFD for each undecodable byte or lone surrogate, and
 * report that through the optional flag. JsonString turns UTF-8 into a string literal, and
 * TJsonObject keeps an unclosed object in text_ to which each call appends one field, until Line
 * closes a copy.
 */
#include "support/json_lines.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "support/message_format.h"
#include "support/text.h"

namespace kestrove {
namespace {

// U+FFFD REPLACEMENT CHARACTER in UTF-8.
constexpr std::string_view kReplacement = "\xef\xbf\xbd";

void AppendUtf8(std::string* out, std::uint32_t code) {
  // Both callers pass code points of at most 0x10FFFF, and the ranges give one to four bytes:
  // 0x1F600, for example, takes four.
  if (code < 0x80) {
    *out += static_cast<char>(code);
  } else if (code < 0x800) {
    *out += static_cast<char>(0xc0 | (code >> 6));
    *out += static_cast<char>(0x80 | (code & 0x3f));
  } else if (code < 0x10000) {
    *out += static_cast<char>(0xe0 | (code >> 12));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    *out += static_cast<char>(0x80 | (code & 0x3f));
  } else {
    *out += static_cast<char>(0xf0 | (code >> 18));
    *out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    *out += static_cast<char>(0x80 | (code & 0x3f));
  }
}

}  // namespace

std::string Utf8FromBytesLossy(std::string_view bytes, bool* lossy) {
  bool replaced = false;
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    std::uint32_t code = 0;
    // ASCII bytes skip the decoder; any other byte takes the length DecodeUtf8 returns for the
    // sequence starting at i.
    const size_t length =
        static_cast<unsigned char>(bytes[i]) < 0x80 ? 1 : DecodeUtf8(bytes, i, &code);
    // A length of 0 replaces one byte only, so decoding resumes at the next byte and a bad
    // sequence costs one U+FFFD per byte.
    if (length == 0) {
      out += kReplacement;
      replaced = true;
      ++i;
    } else {
      out.append(bytes.substr(i, length));
      i += length;
    }
  }
  if (lossy) *lossy = replaced;
  return out;
}

std::string Utf8FromUtf16Lossy(std::u16string_view units, bool* lossy) {
  bool replaced = false;
  std::string out;
  out.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    const std::uint32_t unit = units[i];
    if (unit >= 0xd800 && unit <= 0xdbff && i + 1 < units.size() && units[i + 1] >= 0xdc00 &&
        units[i + 1] <= 0xdfff) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      AppendUtf8(&out, 0x10000 + ((unit - 0xd800) << 10) + (units[i + 1] - 0xdc00U));
      ++i;
    } else if (unit >= 0xd800 && unit <= 0xdfff) {
      out += kReplacement;
      replaced = true;
    } else {
      AppendUtf8(&out, unit);
    }
  }
  if (lossy) *lossy = replaced;
  return out;
}

std::string Utf8FromNativeLossy(platform::NativeStringView text, bool* lossy) {
  if constexpr (sizeof(platform::NativeChar) == 1) {
    return Utf8FromBytesLossy(
        std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), lossy);
  } else {
    // Each native unit becomes one char16_t.
    const std::u16string units(text.begin(), text.end());
    return Utf8FromUtf16Lossy(units, lossy);
  }
}

std::string JsonString(std::string_view utf8) {
  // Printable ASCII without quote or backslash needs no escape, and is most of what a run
  // writes; everything else goes through the library.
  const bool plain = std::all_of(utf8.begin(), utf8.end(), [](char c) {
    return c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
  });
  if (plain) {
    std::string out;
    out.reserve(utf8.size() + 2);
    out += '"';
    out += utf8;
    out += '"';
    return out;
  }
  // The replace handler puts U+FFFD for bytes that are not UTF-8 instead of throwing, and
  // ensure_ascii false keeps other characters as UTF-8.
  const std::string dumped = nlohmann::json(std::string(utf8))
                                 .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // The library writes five control characters as short escapes (\n); every one of them is a
  // \u00XX escape here, as all the others are.
  std::string out;
  out.reserve(dumped.size());
  for (size_t i = 0; i < dumped.size(); ++i) {
    // A backslash at the very end is copied as it stands.
    if (dumped[i] != '\\' || i + 1 == dumped.size()) {
      out += dumped[i];
      continue;
    }
    // The backslash and the character after it are taken together, so an escaped backslash is
    // copied whole and a following n is never read as \n.
    const char next = dumped[++i];
    switch (next) {
      case 'b': out += "\\u0008"; break;
      case 't': out += "\\u0009"; break;
      case 'n': out += "\\u000a"; break;
      case 'f': out += "\\u000c"; break;
      case 'r': out += "\\u000d"; break;
      default: out += '\\'; out += next;
    }
  }
  return out;
}

TJsonObject::TJsonObject(std::string_view event) {
  // text_ stays without its closing brace until Line.
  text_ = "{\"event\":";
  text_ += JsonString(event);
}

void TJsonObject::Key(std::string_view key) {
  text_ += ",\"";
  text_ += key;
  text_ += "\":";
}

TJsonObject& TJsonObject::Text(std::string_view key, std::string_view utf8) {
  Key(key);
  text_ += JsonString(utf8);
  return *this;
}

TJsonObject& TJsonObject::Integer(std::string_view key, std::int64_t value) {
  Key(key);
  text_ += std::to_string(value);
  return *this;
}

TJsonObject& TJsonObject::Unsigned(std::string_view key, std::uint64_t value) {
  Key(key);
  text_ += std::to_string(value);
  return *this;
}

TJsonObject& TJsonObject::Bool(std::string_view key, bool value) {
  Key(key);
  text_ += value ? "true" : "false";
  return *this;
}

TJsonObject& TJsonObject::Fixed2(std::string_view key, double value) {
  Key(key);
  AppendFixed2(&text_, value, '.');
  return *this;
}

std::string TJsonObject::Line() const {
  // The brace goes on a copy, so Line can be called again and more fields added afterwards.
  std::string line = text_;
  line += '}';
  line += platform::kLineEnd;
  return line;
}

std::string JsonMessageLine(std::string_view event, std::string_view message) {
  // The lossy flag is dropped; message bytes that are not UTF-8 simply become U+FFFD.
  return TJsonObject(event).Text("message", Utf8FromBytesLossy(message, nullptr)).Line();
}

}  // namespace kestrove
