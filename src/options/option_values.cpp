/*
 * Converts, checks and stores option values. A value's text enters through SetText, which runs
 * TextChanged: Prepare, the kind's Convert, then the option's ValueChanged hook. Each Convert
 * takes its settings (thousands separator, range, MustExist, program path) from the owning option
 * and option set when they exist, otherwise from platform defaults or no check. A failed check
 * goes to ReportInvalid, which never returns. TOptionValues owns one option's values and frees
 * them on deletion, replacement or TakeTexts.
 */
#include "options/option_values.h"

#include "options/option_definitions.h"
#include "options/options.h"
#include "platform/platform.h"
#include "support/message_format.h"
#include "support/paths.h"
#include "support/text.h"

namespace kestrove {
namespace {

// Exit code when an error hook took over the report of a bad value.
constexpr int kUnhandledValueExitCode = 123;

// Indexed by a bool, 0 for false and 1 for true; the boolean kind builds both GetText and
// InternalText from it.
const char* const kBooleanTexts[2] = {"false", "true"};

}  // namespace

void TOptionOrigin::Assign(const TOptionOrigin& source) {
  Kind = source.Kind;
  FileName = source.FileName;
}

void TOptionOrigin::Clear() {
  Kind = okNone;
  FileName.clear();
}

// The final return is reached only for a Kind outside the four enumerators.
std::string TOptionOrigin::GetText() const {
  switch (Kind) {
    case okNone: return "(NULL)";
    case okCommandLine: return "(Commandline)";
    case okFile: return FileName;
    case okDefault: return std::string();
  }
  return std::string();
}

TOptionValueBasic::TOptionValueBasic(TOptionBasic* option, TOptionOrigin origin) : Option(option) {
  // A fresh value mostly gets its origin right after; only a real one is worth a record.
  if (!(origin == TOptionOrigin()))
    origin_ = std::make_shared<const TOptionOrigin>(std::move(origin));
  // Called from the base constructor, this runs TOptionValueBasic::Prepare even for a subclass, as
  // C++ dispatches to the class under construction.
  Prepare();
}

const TOptionOrigin& TOptionValueBasic::Origin() const {
  // Lets a value without a shared record still return a reference, to an origin of kind okNone
  // with an empty file name.
  static const TOptionOrigin kNoOrigin;
  return origin_ ? *origin_ : kNoOrigin;
}

std::string TOptionValueBasic::GetText() {
  return GivenText;
}

std::string TOptionValueBasic::TakeText() {
  return std::move(GivenText);
}

void TOptionValueBasic::TextChanged() {
  Prepare();
  Convert();
  if (Option) Option->ValueChanged(*this);
}

void TOptionValueBasic::SetText(std::string_view text) {
  // A fresh value holds empty text, so SetText("") converts nothing; the boolean kind still makes
  // it true later, because GetValue converts while Converted is false.
  if (text == GivenText) return;
  GivenText = std::string(text);
  TextChanged();
}

std::string TOptionValueBasic::DescribeValue() {
  return "given value=\"" + GivenText + "\", internal value=\"" + GetText() + "\", set by " +
         Origin().GetText();
}

void TOptionValueBasic::ReportInvalid(TOptionErrorReason reason, std::string_view text) {
  // TOptions::ReportError ends the process through Fail unless its OnError hook marks the report
  // handled; only then are the lines below reached.
  if (Option && Option->Owner) Option->Owner->ReportError(Option, reason, text);
  // An error hook took the report over, but a bad value must never survive.
  std::string line = "Error: invalid value \"";
  AppendShowable(&line, text);
  line += "\"";
  line += platform::kLineEnd;
  platform::WriteStdout(line);
  platform::EndProcess(kUnhandledValueExitCode);
}

std::string TOptionValueCached::GetText() {
  return InternalText;
}

void TOptionValueCached::Convert() {
  InternalText = GivenText;
}

std::string TOptionValueBoolean::GetText() {
  return kBooleanTexts[GetValue() ? 1 : 0];
}

void TOptionValueBoolean::Convert() {
  // Example: " TRUE " trims to "TRUE" and lowers to "true", giving Value true and InternalText
  // "true". A trimmed text longer than five characters, the length of "false", cannot match and is
  // refused before lowercasing.
  const std::string trimmed = TrimBy(GivenText, IsSpace);
  if (trimmed.empty()) {
    Value = true;
  } else if (trimmed.size() > 5) {
    ReportInvalid(erInvalidValue, GivenText);
  } else {
    const std::string word = LowerCaseStr(trimmed);
    if (word == "true" || word == "1") {
      Value = true;
    } else if (word == "false" || word == "0") {
      Value = false;
    } else {
      ReportInvalid(erInvalidValue, GivenText);
    }
  }
  // A later text converts again, so the internal text is refreshed every time.
  Converted = true;
  InternalText = kBooleanTexts[Value ? 1 : 0];
}

bool TOptionValueBoolean::GetValue() {
  if (!Converted) Convert();
  return Value;
}

void TOptionValueBoolean::SetValue(bool value) {
  // Comparing through GetValue first converts a GivenText not yet converted; an equal value leaves
  // Converted and InternalText untouched.
  if (value != GetValue()) {
    Value = value;
    Converted = true;
    InternalText = kBooleanTexts[Value ? 1 : 0];
  }
}

void TOptionValueBoolean::SetConverted(bool converted) {
  if (converted != Converted) {
    Converted = converted;
    InternalText = kBooleanTexts[GetValue() ? 1 : 0];
  }
}

std::string TOptionValueInteger::GetText() {
  return IntToShortStr(Value);
}

void TOptionValueInteger::Convert() {
  const std::string trimmed = TrimBy(GivenText, IsSpace);
  const char separator = (Option && Option->Owner)
                             ? Option->Owner->ThousandSeparator
                             : platform::UserFormatSettings().ThousandSeparator;
  std::int32_t parsed = 0;
  // Value is assigned only after a successful parse, since ReportInvalid does not return. The
  // range check applies only to a TOptionInteger; with MinValue 1 and MaxValue 10, "25" parses to
  // 25 and is refused.
  if (!ParseInteger(trimmed, separator, &parsed)) ReportInvalid(erInvalidValue, trimmed);
  Value = parsed;
  if (const auto* option = dynamic_cast<const TOptionInteger*>(Option)) {
    if (Value < option->MinValue || Value > option->MaxValue) {
      ReportInvalid(erInvalidValue, trimmed);
    }
  }
  InternalText = IntToShortStr(Value);
}

void TOptionValueAge::Convert() {
  const char separator = (Option && Option->Owner)
                             ? Option->Owner->ThousandSeparator
                             : platform::UserFormatSettings().ThousandSeparator;
  if (!ParseAge(GivenText, separator, &Age)) ReportInvalid(erInvalidValue, GivenText);
  InternalText = GivenText;
}

std::string TOptionValueFileObject::GetText() {
  if (GivenText.empty()) return std::string();
  // Expands from GivenText on every call instead of reading InternalText; empty text stays empty
  // here.
  return ExpandPath(GivenText, Origin().FileName, ProgramPath());
}

void TOptionValueFileObject::Convert() {
  InternalText = ExpandPath(GivenText, Origin().FileName, ProgramPath());
}

std::string TOptionValueFileObject::ProgramPath() const {
  return Option && Option->Owner ? Option->Owner->ProgramPath : std::string();
}

std::string TOptionValueFileObject::ExpandPath(std::string_view text, std::string_view baseFileName,
                                               std::string_view programPath, PathStyle style) {
  std::string path = WithSeparators(text, style);
  if (!IsRelativePath(path, style)) return path;
  // Example on POSIX: "data/x" from the file "/etc/k/k.conf" gives "/etc/k/data/x"; with an empty
  // file name, as from the command line, the program's directory is used.
  const std::string base = DirectoryPart(baseFileName.empty() ? programPath : baseFileName, style);
  return AddTrailingBackslash(base, style) + path;
}

namespace {

bool MustExist(const TOptionBasic* option) {
  const auto* fileObject = dynamic_cast<const TOptionFileObject*>(option);
  // A null option, or one of any other class, never requires the object to exist.
  return fileObject && fileObject->MustExist;
}

}  // namespace

void TOptionValueFile::Convert() {
  TOptionValueFileObject::Convert();
  if (MustExist(Option)) {
    // The expanded path is tested, so a relative name is looked up beside the configuration file
    // or program, not in the working directory.
    const std::string path = GetText();
    if (!platform::FileExists(path)) ReportInvalid(erFileObjectMissing, path);
  }
}

void TOptionValueDir::Convert() {
  TOptionValueFileObject::Convert();
  if (MustExist(Option)) {
    const std::string path = GetText();
    if (!DirExists(path)) ReportInvalid(erFileObjectMissing, path);
  }
}

void TOptionValues::Add(std::unique_ptr<TOptionValueBasic> value) {
  // A single-valued list frees its previous value first, so Count stays at most 1.
  if (!Multiple && !Items.empty()) Delete(Items.size() - 1);
  Items.push_back(std::move(value));
}

void TOptionValues::Delete(size_t index) {
  Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(index));
}

void TOptionValues::Clear() {
  while (!Items.empty()) Delete(Items.size() - 1);
}

std::vector<std::string> TOptionValues::TakeTexts() {
  std::vector<std::string> texts;
  texts.reserve(Items.size());
  // Each value is freed right after its text is moved out, so texts and values never both hold the
  // whole list.
  for (std::unique_ptr<TOptionValueBasic>& value : Items) {
    texts.push_back(value->TakeText());
    value.reset();
  }
  Items.clear();
  return texts;
}

}  // namespace kestrove
