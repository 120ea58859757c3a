/*
 * Defines the option classes. TOptionBasic keeps an option's names, help text, default value
 * object and list of given values. The typed options (text, directory, file, boolean, integer,
 * age) differ in the default they build, the value class CreateValue supplies and their type text.
 * AddValue creates a value through CreateValue, attaches an origin, stores the value and lets a
 * non-empty text convert. The current value is the last one given, falling back to the default.
 * Help and description lines are built from the names, the owner's prefixes and separator, and
 * ValueTypeText.
 */
#include "options/option_definitions.h"

#include "options/options.h"
#include "platform/platform.h"
#include "support/text.h"

namespace kestrove {
namespace {

// The default of a text option: its text stands as the converted form, with no given text.
class TDefaultTextValue final : public TOptionValueText {
 public:
  // Marked with a default origin. The text is copied from the view into text_, so GetText and
  // TakeText return it with no conversion.
  TDefaultTextValue(TOptionBasic* option, std::string_view text)
      : TOptionValueText(option, TOptionOrigin(okDefault)), text_(text) {}

  std::string GetText() override { return text_; }
  std::string TakeText() override { return text_; }
  // A program may still set a text on a default; it is taken as it is.
  void Convert() override { text_ = GivenText; }

 private:
  std::string text_;
};

}  // namespace

// Values is pointed back at this option before the names are added; AddName trims each name of
// spaces.
TOptionBasic::TOptionBasic(std::uint8_t id, std::string helpText, std::string valueName,
                           TOptionValueMode valueMode, bool single,
                           const std::vector<std::string>& names)
    : HelpText(std::move(helpText)),
      ID(id),
      ValueName(std::move(valueName)),
      Values(!single),
      ValueMode(valueMode) {
  Values.Option = this;
  for (const std::string& name : names) AddName(name);
}

// OnDestroy runs before names and help text are cleared, so it still sees them. The qualified call
// names this class's Clear explicitly.
TOptionBasic::~TOptionBasic() {
  if (OnDestroy) OnDestroy(*this);
  TOptionBasic::Clear();
}

// Forwards only when an owner and its OnValueChanged are both set; without an owner a change goes
// unreported.
void TOptionBasic::ValueChanged(TOptionValueBasic& value) {
  if (Owner && Owner->OnValueChanged) Owner->OnValueChanged(*Owner, *this, value);
}

// Clears only the help text and names; the given values and the default stay.
void TOptionBasic::Clear() {
  HelpText.clear();
  Names.clear();
}

// pop_back drops the comma after the last name, so names r and x read 2 name(s): "r", "x" before
// the value part.
std::string TOptionBasic::Describe() {
  std::string result = ClassName();
  result += ": ID=" + IDText() + ", " + std::to_string(Names.size()) + " name(s):";
  for (const std::string& name : Names) result += " \"" + name + "\",";
  if (!Names.empty()) result.pop_back();
  result += " " + DescribeValues();
  return result;
}

// Lists the default text, then each given value's description, again dropping the final comma.
std::string TOptionBasic::DescribeValues() {
  std::string result = "Valuename=\"" + ValueName + "\": defaultvalue=\"" + DefaultText() + "\"";
  result += ", " + std::to_string(Values.Count()) + " value(s) given";
  if (Values.Count() > 0) {
    result += ":";
    for (size_t i = 0; i < Values.Count(); ++i) result += " " + Values.Get(i).DescribeValue() + ",";
    result.pop_back();
  }
  return result;
}

// Returns the index of the new name. Duplicates are not checked, so an earlier equal name wins in
// FindName.
size_t TOptionBasic::AddName(std::string_view name) {
  Names.push_back(TrimBy(name, IsSpace));
  return Names.size() - 1;
}

// A one-character registered name compares byte for byte, so v and V differ; longer names go
// through CompareText. The byte compare is reduced to -1, 0 or 1.
int TOptionBasic::CompareNames(std::string_view registered, std::string_view given) {
  if (registered.size() != 1) return CompareText(registered, given);
  const int order = registered.compare(given);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// Linear scan in registration order; *index is written only when a name matches.
bool TOptionBasic::FindName(std::string_view name, size_t* index) const {
  for (size_t i = 0; i < Names.size(); ++i) {
    // Names of different lengths never compare equal, and most names of a set differ so.
    if (Names[i].size() != name.size()) continue;
    if (CompareNames(Names[i], name) == 0) {
      if (index) *index = i;
      return true;
    }
  }
  return false;
}

// Uses the owner's ShortPrefix only for a valid index naming a one-character name; any other
// index, including one out of range, gets LongPrefix.
std::string TOptionBasic::NamePrefix(size_t index) const {
  if (!Owner) return "(NULL)";
  if (index < Names.size() && Names[index].size() == 1) return std::string(1, Owner->ShortPrefix);
  return Owner->LongPrefix;
}

char TOptionBasic::ValueSeparator() const {
  return Owner ? Owner->ValueSeparator : '?';
}

// A NameIndex that is negative or past the names falls back to the first name.
std::string TOptionBasic::DisplayName(bool withPrefix) const {
  if (Names.empty()) return "(Error: no option name available)";
  const size_t index = (NameIndex >= 0 && static_cast<size_t>(NameIndex) < Names.size())
                           ? static_cast<size_t>(NameIndex)
                           : 0;
  return withPrefix ? NamePrefix(index) + Names[index] : Names[index];
}

std::string TOptionBasic::IDText() const {
  return ByteToShortStr(ID);
}

// The last given value wins; with none given, the default object is returned.
TOptionValueBasic& TOptionBasic::CurrentValue() const {
  return Values.Count() > 0 ? Values.Get(Values.Count() - 1) : *DefaultValue;
}

std::string TOptionBasic::DefaultText() const {
  return DefaultValue->GetText();
}

std::string TOptionBasic::ValueText() const {
  return CurrentValue().GetText();
}

std::vector<std::string> TOptionBasic::ValueTexts() const {
  std::vector<std::string> texts;
  texts.reserve(Values.Count());
  for (size_t i = 0; i < Values.Count(); ++i) texts.push_back(Values.Get(i).GetText());
  return texts;
}

// The origin is shared through the owner when there is one; otherwise each value gets its own
// copy.
void TOptionBasic::AddValue(std::string text, const TOptionOrigin& origin) {
  std::unique_ptr<TOptionValueBasic> owned = CreateValue();
  TOptionValueBasic& value = *owned;
  value.SetOrigin(Owner ? Owner->SharedOrigin(origin)
                        : std::make_shared<const TOptionOrigin>(origin));
  // owned is moved into Values, but value still refers to the same object, which the list now
  // holds.
  Values.Add(std::move(owned));
  // The fresh value's given text is empty: an empty text converts nothing, as SetText would.
  if (text.empty()) return;
  // TextChanged runs on a value already stored in Values.
  value.GivenText = std::move(text);
  value.TextChanged();
}

// Names are joined by | with their prefixes. A required value appends separator plus <type>, or
// [type] when empty is allowed. An optional value wraps that in brackets: with = as separator and
// type int it reads [=<int>]. The help text follows on the next line.
std::string TOptionBasic::HelpLine() const {
  std::string line;
  for (size_t i = 0; i < Names.size(); ++i) {
    if (i > 0) line += '|';
    line += NamePrefix(i) + Names[i];
  }
  const std::string separator(1, ValueSeparator());
  const std::string type = ValueTypeText();
  switch (ValueMode) {
    case vmRequired:
      line += EmptyAllowed ? separator + "[" + type + "]" : separator + "<" + type + ">";
      break;
    case vmOptional:
      line +=
          EmptyAllowed ? "[" + separator + "[" + type + "]]" : "[" + separator + "<" + type + ">]";
      break;
    case vmNone: break;
  }
  line += platform::kLineEnd;
  line += HelpText;
  return line;
}

TOptionText::TOptionText(std::uint8_t id, std::string helpText, std::string valueName,
                         TOptionValueMode valueMode, bool single, bool emptyAllowed,
                         std::string_view defaultText, const std::vector<std::string>& names)
    : TOptionBasic(id, std::move(helpText), std::move(valueName), valueMode, single, names) {
  // The default text is wrapped in a TDefaultTextValue, which returns it unconverted.
  DefaultValue = std::make_unique<TDefaultTextValue>(this, defaultText);
  EmptyAllowed = emptyAllowed;
}

std::unique_ptr<TOptionValueBasic> TOptionText::CreateValue() {
  return std::make_unique<TOptionValueText>(this);
}

std::string TOptionText::ValueTypeText() const {
  return EmptyAllowed ? "any string" : "a non empty string";
}

TOptionValueText& TOptionText::ValueObject() const {
  return static_cast<TOptionValueText&>(CurrentValue());
}

TOptionFileObject::TOptionFileObject(std::uint8_t id, std::string helpText, std::string valueName,
                                     TOptionValueMode valueMode, bool single, bool emptyAllowed,
                                     bool mustExist, const std::vector<std::string>& names)
    : TOptionText(id, std::move(helpText), std::move(valueName), valueMode, single, emptyAllowed,
                  "", names),
      MustExist(mustExist) {}

TOptionDirectory::TOptionDirectory(std::uint8_t id, std::string helpText,
                                   TOptionValueMode valueMode, bool single, bool emptyAllowed,
                                   bool mustExist, const std::vector<std::string>& names)
    : TOptionFileObject(id, std::move(helpText), "directory", valueMode, single, emptyAllowed,
                        mustExist, names) {
  // Replaces the empty-text default that TOptionText built with a directory value of default
  // origin.
  DefaultValue = std::make_unique<TOptionValueDir>(this, TOptionOrigin(okDefault));
}

std::unique_ptr<TOptionValueBasic> TOptionDirectory::CreateValue() {
  return std::make_unique<TOptionValueDir>(this);
}

std::string TOptionDirectory::ValueTypeText() const {
  return MustExist ? "an existing directory" : "a valid directory name";
}

TOptionFile::TOptionFile(std::uint8_t id, std::string helpText, TOptionValueMode valueMode,
                         bool single, bool emptyAllowed, bool mustExist,
                         const std::vector<std::string>& names)
    : TOptionFileObject(id, std::move(helpText), "file", valueMode, single, emptyAllowed, mustExist,
                        names) {
  // Replaces the empty-text default that TOptionText built with a file value of default origin.
  DefaultValue = std::make_unique<TOptionValueFile>(this, TOptionOrigin(okDefault));
}

std::unique_ptr<TOptionValueBasic> TOptionFile::CreateValue() {
  return std::make_unique<TOptionValueFile>(this);
}

std::string TOptionFile::ValueTypeText() const {
  return MustExist ? "an existing file" : "any file name";
}

// Passes true for single to TOptionBasic, whatever the caller wants.
TOptionBoolean::TOptionBoolean(std::uint8_t id, std::string helpText, TOptionValueMode valueMode,
                               bool defaultValue, const std::vector<std::string>& names)
    : TOptionBasic(id, std::move(helpText), "bool", valueMode, true, names) {
  auto value = std::make_unique<TOptionValueBoolean>(this, TOptionOrigin(okDefault));
  value->SetValue(defaultValue);
  DefaultValue = std::move(value);
}

std::unique_ptr<TOptionValueBasic> TOptionBoolean::CreateValue() {
  return std::make_unique<TOptionValueBoolean>(this);
}

std::string TOptionBoolean::ValueTypeText() const {
  return "true|1|false|0";
}

// Reads the first given value, whereas CurrentValue would read the last one.
bool TOptionBoolean::Value() const {
  if (IsSet()) return static_cast<TOptionValueBoolean&>(Values.Get(0)).GetValue();
  return DefaultBool();
}

bool TOptionBoolean::DefaultBool() const {
  return static_cast<TOptionValueBoolean&>(*DefaultValue).GetValue();
}

TOptionInteger::TOptionInteger(std::uint8_t id, std::string helpText, std::int32_t defaultValue,
                               std::int32_t minValue, std::int32_t maxValue, bool single,
                               const std::vector<std::string>& names)
    : TOptionBasic(id, std::move(helpText), "int", vmRequired, single, names),
      MaxValue(maxValue),
      MinValue(minValue) {
  auto value = std::make_unique<TOptionValueInteger>(this, TOptionOrigin(okDefault));
  value->Value = defaultValue;
  DefaultValue = std::move(value);
}

std::unique_ptr<TOptionValueBasic> TOptionInteger::CreateValue() {
  return std::make_unique<TOptionValueInteger>(this);
}

// Limits 0 and 255 give the text 0...255.
std::string TOptionInteger::ValueTypeText() const {
  return IntToShortStr(MinValue) + "..." + IntToShortStr(MaxValue);
}

TOptionValueInteger& TOptionInteger::ValueObject() const {
  return static_cast<TOptionValueInteger&>(CurrentValue());
}

std::int32_t TOptionInteger::Value() const {
  return ValueObject().Value;
}

TOptionAge::TOptionAge(std::uint8_t id, std::string helpText, const std::vector<std::string>& names)
    : TOptionBasic(id, std::move(helpText), "age", vmRequired, true, names) {
  auto value = std::make_unique<TOptionValueAge>(this, TOptionOrigin(okDefault));
  // The default age is given only its InternalText "0".
  value->InternalText = "0";
  DefaultValue = std::move(value);
}

std::unique_ptr<TOptionValueBasic> TOptionAge::CreateValue() {
  return std::make_unique<TOptionValueAge>(this);
}

// Casts the current value, given or default, to the age value and returns its Age by reference.
const TAge& TOptionAge::Value() const {
  return static_cast<TOptionValueAge&>(CurrentValue()).Age;
}

}  // namespace kestrove
