// The translation of a locale's date and time pictures (strftime or Windows notation) into the
// time-stamp formatter's letters. Pure text work, the same in every build, so that both notations
// are tested on both.
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace kestrove::platform {
namespace {

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Translates a strftime picture. Literal text that holds letters or quotes is quoted (without its
// double quotes) so that it is copied unchanged; conversions without a counterpart are dropped.
// `ampmPicture` is what %r stands for; it is translated in place of %r when given.
std::string TranslateStrftime(const std::string& picture, const std::string* ampmPicture) {
  std::string out;
  std::string literal;
  auto flushLiteral = [&] {
    if (literal.empty()) return;
    // Separators and blanks need no quotes: they are not letters, and the locale's own date and
    // time separators are turned into the separator letters afterwards.
    bool plain = true;
    for (char c : literal) {
      if (IsAsciiLetter(c) || c == '"' || c == '\'') plain = false;
    }
    if (plain) {
      out += literal;
    } else {
      out += '"';
      for (char c : literal) {
        if (c != '"') out += c;
      }
      out += '"';
    }
    literal.clear();
  };
  for (size_t i = 0; i < picture.size(); ++i) {
    if (picture[i] != '%') {
      literal += picture[i];
      continue;
    }
    ++i;
    // Flags and the E and O modifiers change nothing the formatter can show.
    while (i < picture.size() &&
           std::string_view("EO-_0^#").find(picture[i]) != std::string::npos) {
      ++i;
    }
    if (i == picture.size()) break;
    const char* piece = nullptr;
    switch (picture[i]) {
      case 'd': piece = "dd"; break;
      case 'e': piece = "d"; break;
      case 'm': piece = "mm"; break;
      case 'y': piece = "yy"; break;
      case 'Y': piece = "yyyy"; break;
      case 'b':
      case 'h': piece = "mmm"; break;
      case 'B': piece = "mmmm"; break;
      case 'a': piece = "ddd"; break;
      case 'A': piece = "dddd"; break;
      // hh follows a 12-hour clock by itself when the format has an am/pm marker.
      case 'H':
      case 'k':
      case 'I':
      case 'l': piece = "hh"; break;
      case 'M': piece = "nn"; break;
      case 'S': piece = "ss"; break;
      case 'p':
      case 'P': piece = "ampm"; break;
      case 'T': piece = "hh:nn:ss"; break;
      case 'R': piece = "hh:nn"; break;
      case 'D': piece = "mm/dd/yy"; break;
      case 'F': piece = "yyyy-mm-dd"; break;
      case 'r':
        flushLiteral();
        if (ampmPicture && !ampmPicture->empty()) out += TranslateStrftime(*ampmPicture, nullptr);
        continue;
      case 'n':
      case 't': literal += ' '; continue;
      case '%': literal += '%'; continue;
      default: continue;
    }
    flushLiteral();
    out += piece;
  }
  flushLiteral();
  return out;
}

// Translates a Windows picture: M is the month, m the minute, H and h the hour, tt the AM/PM
// marker, g the era (not shown); text in single quotes, and any other letter, is quoted.
std::string TranslateWindows(const std::string& picture) {
  std::string out;
  for (size_t i = 0; i < picture.size();) {
    const char c = picture[i];
    size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    switch (c) {
      case 'M': out.append(run, 'm'); break;
      case 'm': out.append(run, 'n'); break;
      case 'H':
      case 'h': out.append(run, 'h'); break;
      case 'd': out.append(run, 'd'); break;
      case 'y': out.append(run == 1 ? 2 : run, 'y'); break;
      case 's': out.append(run, 's'); break;
      case 't': out += "ampm"; break;
      case 'g': break;
      case '\'': {
        const size_t end = picture.find('\'', i + 1);
        const std::string text =
            picture.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
        out += '"' + text + '"';
        i = end == std::string::npos ? picture.size() : end + 1;
        continue;
      }
      default:
        if (IsAsciiLetter(c)) {
          out += '"' + std::string(run, c) + '"';
        } else {
          out.append(run, c);
        }
    }
    i += run;
  }
  return out;
}

// The separator a translated strftime picture uses: the first character outside quoted text that
// is not a letter, when it is ASCII. A picture whose first such character is not ASCII ("年" in
// "yyyy年mm月dd日") names no separator, since a separator is one byte in the formatter's
// letters and one byte of a multi-byte character would corrupt the text; `fallback` is taken
// then, as when there is no separator at all.
std::string FirstSeparator(const std::string& translated, const std::string& fallback) {
  char quote = 0;
  for (char c : translated) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (!IsAsciiLetter(c)) {
      if (static_cast<unsigned char>(c) >= 0x80) return fallback;
      return std::string(1, c);
    }
  }
  return fallback;
}

// Replaces each occurrence of a one-byte separator outside quoted text by the separator letter.
// A separator of any other length is left in the picture as literal text.
std::string UseSeparatorLetter(const std::string& format, const std::string& sep, char letter) {
  if (sep.size() != 1) return format;
  std::string out;
  char quote = 0;
  for (char c : format) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == sep[0]) {
      c = letter;
    }
    out += c;
  }
  return out;
}

}  // namespace

FormatSettings TranslateLocalePictures(const LocalePictures& pictures) {
  FormatSettings s;
  const bool windows = pictures.Kind == LocalePictures::Notation::Windows;
  auto translate = [&](const std::string& picture, const std::string* ampm) {
    return windows ? TranslateWindows(picture) : TranslateStrftime(picture, ampm);
  };
  const std::string shortDate = translate(pictures.ShortDate, nullptr);
  const std::string longDate = translate(pictures.LongDate, nullptr);
  const std::string longTime = translate(pictures.LongTime, &pictures.TimeAmPm);
  const std::string shortTime = translate(pictures.ShortTime, &pictures.TimeAmPm);

  if (windows) {
    if (!pictures.DateSeparator.empty()) s.DateSeparator = pictures.DateSeparator;
    if (!pictures.TimeSeparator.empty()) s.TimeSeparator = pictures.TimeSeparator;
  } else {
    if (!shortDate.empty()) s.DateSeparator = FirstSeparator(shortDate, s.DateSeparator);
    if (!longTime.empty()) s.TimeSeparator = FirstSeparator(longTime, s.TimeSeparator);
  }
  if (!shortDate.empty()) s.ShortDateFormat = UseSeparatorLetter(shortDate, s.DateSeparator, '/');
  if (!longDate.empty()) s.LongDateFormat = longDate;
  if (!longTime.empty()) s.LongTimeFormat = UseSeparatorLetter(longTime, s.TimeSeparator, ':');
  if (!shortTime.empty()) {
    s.ShortTimeFormat = UseSeparatorLetter(shortTime, s.TimeSeparator, ':');
  } else if (!longTime.empty()) {
    // Without a short time picture, the short time is the long time without its seconds.
    std::string derived = s.LongTimeFormat;
    const auto seconds = derived.find(":ss");
    if (seconds != std::string::npos) derived.erase(seconds, 3);
    s.ShortTimeFormat = derived;
  }
  return s;
}

}  // namespace kestrove::platform
