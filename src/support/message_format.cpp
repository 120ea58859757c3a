/*
 * Fills message templates: AppendFormatted walks the template, copying plain text and handing each
 * placeholder the next FormatArg in order, which writes itself by its kind and the conversion
 * letter. Text arguments pass through AppendShowable, which copies bytes in runs and puts '?' in
 * place of each line-breaking or control character and each byte outside well-formed UTF-8.
 * Numbers pass through AppendFixed2, which writes two decimals with the given separator.
 */
#include "support/message_format.h"

#include <charconv>
#include <cmath>

#include "support/text.h"

namespace kestrove {

void AppendFixed2(std::string* out, double number, char decimalSeparator) {
  // Large enough for any finite double in fixed form with two decimals: the largest has 309
  // integer digits.
  char buffer[400];
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed, 2);
  if (ec != std::errc()) {
    *out += std::isnan(number) ? "NAN" : (number < 0 ? "-INF" : "INF");
    return;
  }
  // Only the decimal point is replaced, with no digit grouping: 1234.5 and ',' give "1234,50".
  for (char* p = buffer; p != end; ++p) {
    if (*p == '.') *p = decimalSeparator;
  }
  out->append(buffer, end);
}

namespace {

bool BreaksLines(std::uint32_t code) {
  return IsControlCode(code) || code == 0x2028 || code == 0x2029;
}

}  // namespace

void AppendShowable(std::string* out, std::string_view text) {
  size_t plain = 0;  // the start of the run of bytes that are copied as they are
  size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Printable ASCII stays in the current plain run without being decoded.
    if (byte >= 0x20 && byte < 0x7f) {
      ++i;
      continue;
    }
    std::uint32_t code = 0;
    const size_t length = DecodeUtf8(text, i, &code);
    // A well-formed character that breaks no line stays in the run. U+2028, three bytes, becomes a
    // single '?', while each stray byte such as 0xFF becomes one '?' of its own.
    if (length != 0 && !BreaksLines(code)) {
      i += length;
      continue;
    }
    out->append(text.substr(plain, i - plain));
    *out += '?';
    i += length == 0 ? 1 : length;
    plain = i;
  }
  out->append(text.substr(plain));
}

std::string Showable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendShowable(&out, text);
  return out;
}

FormatArg::FormatArg(DiskName name) : kind_(Kind::kText) {
  // 8-bit names are viewed where they are; others are converted once.
  if constexpr (sizeof(platform::NativeChar) == 1) {
    // The DiskName's characters are viewed, not copied, so they must live until the message is
    // written.
    text_ = std::string_view(reinterpret_cast<const char*>(name.Text.data()), name.Text.size());
  } else {
    owned_ = platform::FromNative(name.Text);
    text_ = owned_;
  }
}

void FormatArg::AppendTo(std::string* out, char conversion, char decimalSeparator) const {
  switch (kind_) {
    case Kind::kText: AppendShowable(out, text_); return;
    case Kind::kInteger:
      // An integer under "%f" prints with two decimals (7 gives "7.00"); under "%s" or "%d" it
      // prints its digits.
      if (conversion == 'f') {
        AppendFixed2(out, static_cast<double>(integer_), decimalSeparator);
      } else {
        char buffer[24];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, integer_);
        (void)ec;
        out->append(buffer, end);
      }
      return;
    case Kind::kNumber:
      if (conversion == 'd') {
        char buffer[24];
        // Truncated toward zero: -2.7 prints "-2". A value outside about ±9.2e18, or NaN, prints
        // "0".
        const double truncated = std::trunc(number_);
        const std::int64_t value =
            (truncated > -9.2e18 && truncated < 9.2e18) ? static_cast<std::int64_t>(truncated) : 0;
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
        (void)ec;
        out->append(buffer, end);
      } else {
        AppendFixed2(out, number_, decimalSeparator);
      }
      return;
  }
}

void AppendFormatted(std::string* out, std::string_view tmpl, char decimalSeparator,
                     std::initializer_list<const FormatArg*> args) {
  auto next = args.begin();
  size_t i = 0;
  while (i < tmpl.size()) {
    const size_t percent = tmpl.find('%', i);
    if (percent == std::string_view::npos) {
      out->append(tmpl.substr(i));
      return;
    }
    out->append(tmpl.substr(i, percent - i));
    const std::string_view rest = tmpl.substr(percent);
    size_t length = 0;
    char conversion = 0;
    // Placeholders take arguments in order, and arguments beyond the last placeholder are not
    // written. "%d of %d" with the single argument 3 gives "3 of %d", and "%x" writes the '%' and
    // goes on at 'x'.
    if (rest.size() >= 2 && (rest[1] == 's' || rest[1] == 'd' || rest[1] == 'f')) {
      length = 2;
      conversion = rest[1];
    } else if (rest.substr(0, 4) == "%.2f") {
      length = 4;
      conversion = 'f';
    } else if (rest.substr(0, 2) == "%%") {
      *out += '%';
      i = percent + 2;
      continue;
    }
    if (conversion == 0 || next == args.end()) {
      // Not a placeholder, or no argument left for it: written as it stands.
      const size_t keep = conversion == 0 ? 1 : length;
      out->append(rest.substr(0, keep));
      i = percent + keep;
      continue;
    }
    (*next++)->AppendTo(out, conversion, decimalSeparator);
    i = percent + length;
  }
}

}  // namespace kestrove
