// Type-safe printf-like message templates.
//
// A template is interpreted; its arguments never are. "%s" takes 8-bit or native text (native
// text is written converted to 8-bit), "%d" an integer, "%f" and "%.2f" a number with two
// decimals and the locale's decimal separator, "%%" a percent sign. A placeholder without an
// argument, or any other "%" sequence, is written as it stands. Every text argument is written as
// Showable makes it: only the template can break a line.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/platform.h"

namespace kestrove {

// A file name or path found on disk, as a message argument: written converted to 8-bit text and
// showable like every text argument. The file itself keeps its real name.
struct DiskName {
  platform::NativeStringView Text;
};

// Appends `text` (8-bit, UTF-8 where it is well-formed) to *out as every message shows text that
// came from outside (an argument, a line of a configuration file, a name on disk): with one '?'
// for each character that could end a line or start a terminal command for some reader, namely
// the control characters U+0000-U+001F and U+007F-U+009F (NEL and ESC among them), U+2028 LINE
// SEPARATOR and U+2029 PARAGRAPH SEPARATOR, and for each byte that is not part of well-formed
// UTF-8. Never fails.
void AppendShowable(std::string* out, std::string_view text);
// Returns `text` as AppendShowable writes it.
std::string Showable(std::string_view text);

// One argument of a template, captured by value or by view; it must not outlive the call.
class FormatArg {
 public:
  enum class Kind { kText, kInteger, kNumber };

  FormatArg(std::string_view text) : kind_(Kind::kText), text_(text) {}
  FormatArg(const std::string& text) : kind_(Kind::kText), text_(text) {}
  FormatArg(const char* text) : kind_(Kind::kText), text_(text ? text : "") {}

  // Native text that is not 8-bit (UTF-16 on Windows) is converted when captured.
  template <class C, std::enable_if_t<!std::is_same_v<C, char>, int> = 0>
  FormatArg(const std::basic_string<C>& text) : FormatArg(std::basic_string_view<C>(text)) {}
  template <class C, std::enable_if_t<!std::is_same_v<C, char>, int> = 0>
  FormatArg(std::basic_string_view<C> text)
      : kind_(Kind::kText), owned_(platform::FromNative(text)), text_(owned_) {}

  FormatArg(DiskName name);

  template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> &&
                                          !std::is_same_v<T, char>,
                                      int> = 0>
  FormatArg(T value) : kind_(Kind::kInteger), integer_(static_cast<std::int64_t>(value)) {}
  FormatArg(double value) : kind_(Kind::kNumber), number_(value) {}

  FormatArg(const FormatArg&) = delete;
  FormatArg& operator=(const FormatArg&) = delete;

  // Appends the argument as the conversion letter ('s', 'd' or 'f') asks.
  void AppendTo(std::string* out, char conversion, char decimalSeparator) const;

 private:
  Kind kind_;
  std::string owned_;
  std::string_view text_;
  std::int64_t integer_ = 0;
  double number_ = 0;
};

// Appends `number` with two decimals and `decimalSeparator` to *out.
void AppendFixed2(std::string* out, double number, char decimalSeparator);

// Appends the template filled with the arguments to *out. Never fails.
void AppendFormatted(std::string* out, std::string_view tmpl, char decimalSeparator,
                     std::initializer_list<const FormatArg*> args);

// Appends the template filled with the arguments to *out.
template <class... Args>
void AppendMessage(std::string* out, std::string_view tmpl, char decimalSeparator,
                   const Args&... args) {
  AppendFormatted(out, tmpl, decimalSeparator,
                  {&static_cast<const FormatArg&>(FormatArg(args))...});
}

// Returns the template filled with the arguments.
template <class... Args>
std::string FormatMessage(std::string_view tmpl, char decimalSeparator, const Args&... args) {
  std::string out;
  AppendMessage(&out, tmpl, decimalSeparator, args...);
  return out;
}

}  // namespace kestrove
