#include "support/message_format.h"

#include <charconv>
#include <cmath>

#include "support/text.h"

namespace kestrove {

void AppendFixed2(std::string* out, double number, char decimalSeparator) {
  char buffer[400];
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed, 2);
  if (ec != std::errc()) {
    *out += std::isnan(number) ? "NAN" : (number < 0 ? "-INF" : "INF");
    return;
  }
  for (char* p = buffer; p != end; ++p) {
    if (*p == '.') *p = decimalSeparator;
  }
  out->append(buffer, end);
}

namespace {

bool BreaksLines(std::uint32_t code) {
  return (code >= 0x01 && code <= 0x1f) || (code >= 0x7f && code <= 0x9f) || code == 0x2028 ||
         code == 0x2029;
}

}  // namespace

platform::NativeString ShowableNative(platform::NativeStringView text) {
  platform::NativeString out;
  out.reserve(text.size());
  if constexpr (sizeof(platform::NativeChar) == 1) {
    const std::string_view bytes(reinterpret_cast<const char*>(text.data()), text.size());
    for (size_t i = 0; i < bytes.size();) {
      std::uint32_t code = 0;
      const size_t length = DecodeUtf8(bytes, i, &code);
      if (length == 0 || BreaksLines(code)) {
        out += '?';
        i += length == 0 ? 1 : length;
      } else {
        out.append(text.substr(i, length));
        i += length;
      }
    }
  } else {
    for (const platform::NativeChar unit : text) {
      out += BreaksLines(static_cast<std::uint32_t>(unit)) ? static_cast<platform::NativeChar>('?')
                                                           : unit;
    }
  }
  return out;
}

std::string Showable(std::string_view text) {
  return platform::FromNative(ShowableNative(platform::ToNative(text)));
}

FormatArg::FormatArg(DiskName name)
    : kind_(Kind::kText), owned_(platform::FromNative(ShowableNative(name.Text))), text_(owned_) {}

void FormatArg::AppendTo(std::string* out, char conversion, char decimalSeparator) const {
  switch (kind_) {
    case Kind::kText: out->append(text_); return;
    case Kind::kInteger:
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
