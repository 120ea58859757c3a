// Option definitions: one object per option a program accepts.
//
// A definition holds the option's ID, its names (long names and one-letter names), whether it
// takes a value, the class of its values with their checks, a default, a help text and the values
// received so far. The option set matches entries against the names and feeds values in; the
// program reads results through the typed getters, and the definitions produce help lines and
// diagnostic descriptions.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "options/option_values.h"

namespace kestrove {

class TOptions;

// Whether an option takes a value.
enum TOptionValueMode : std::uint8_t {
  vmRequired = 0,  // a value must follow the separator (empty only with EmptyAllowed)
  vmOptional = 1,  // the value may be left out
  vmNone = 2,      // no value may be given
};

class TOptionBasic {
 public:
  // `single`: at most one value is held, the newest; otherwise values accumulate. The names are
  // stored trimmed, in the order given.
  TOptionBasic(std::uint8_t id, std::string helpText, std::string valueName,
               TOptionValueMode valueMode, bool single, const std::vector<std::string>& names);
  // Calls OnDestroy, then Clear.
  virtual ~TOptionBasic();
  TOptionBasic(const TOptionBasic&) = delete;
  TOptionBasic& operator=(const TOptionBasic&) = delete;

  std::string HelpText;
  std::uint8_t ID;
  std::vector<std::string> Names;
  // Index in Names of the name the last parsed entry used; 0 until then.
  std::int32_t NameIndex = 0;
  std::function<void(TOptionBasic&)> OnDestroy;
  // The option set this option was added to; not owned.
  TOptions* Owner = nullptr;
  std::string ValueName;
  std::unique_ptr<TOptionValueBasic> DefaultValue;
  bool EmptyAllowed = false;
  TOptionValues Values;
  TOptionValueMode ValueMode;

  // Returns a new value of the option's class with a fresh origin of kind okNone.
  virtual std::unique_ptr<TOptionValueBasic> CreateValue() = 0;
  // Returns what values are accepted, for the help line.
  virtual std::string ValueTypeText() const = 0;
  // Returns the class's own name, the start of Describe.
  virtual const char* ClassName() const = 0;
  // Passes a converted change of a value's text on to the option set's OnValueChanged hook.
  virtual void ValueChanged(TOptionValueBasic& value);
  // Empties HelpText and Names.
  virtual void Clear();
  // Returns a one-line description of the option with its values.
  virtual std::string Describe();
  // Returns the value part of Describe.
  virtual std::string DescribeValues();

  // Appends `name` without blanks at its ends; returns its index.
  size_t AddName(std::string_view name);
  size_t NameCount() const { return Names.size(); }
  const std::string& GetName(size_t index) const { return Names.at(index); }
  // Compares names: a one-letter registered name exactly, a longer one folding ASCII letters.
  // Returns 0 when equal, else a signed difference.
  static int CompareNames(std::string_view registered, std::string_view given);
  // Returns whether a name equals `name`; *index (if given) receives the first such index.
  bool FindName(std::string_view name, size_t* index = nullptr) const;
  // Returns the owner's short prefix for a one-letter name, else its long prefix; "(NULL)"
  // without an owner.
  std::string NamePrefix(size_t index) const;
  // Returns the owner's value separator; '?' without an owner.
  char ValueSeparator() const;
  // Returns the name at NameIndex, with its prefix when `withPrefix`;
  // "(Error: no option name available)" when the option has no names.
  std::string DisplayName(bool withPrefix) const;
  // Returns ID in decimal.
  std::string IDText() const;

  // Returns whether at least one value was received.
  bool IsSet() const { return Values.Count() > 0; }
  // Returns the newest received value, or DefaultValue.
  TOptionValueBasic& CurrentValue() const;
  // Returns the text of DefaultValue.
  std::string DefaultText() const;
  // Returns the text of the newest received value, or DefaultText.
  std::string ValueText() const;
  // Returns the texts of every received value, in order of arrival (the default is not
  // included).
  std::vector<std::string> ValueTexts() const;
  // Returns the same texts and frees every value as its text is taken, so that a long list is
  // never held twice; the option has no value afterwards.
  std::vector<std::string> TakeValueTexts() { return Values.TakeTexts(); }
  // Creates a value with `origin` (shared with the owner's other values of that origin), stores
  // it, and sets its text (which converts and checks it; a bad value ends the process while
  // already stored).
  void AddValue(std::string text, const TOptionOrigin& origin);
  bool IsValueRequired() const { return ValueMode == vmRequired; }
  bool IsValueOptional() const { return ValueMode == vmOptional; }
  bool IsValueForbidden() const { return ValueMode == vmNone; }

  // Returns the help entry: the names with their prefixes joined by "|", the value syntax, the
  // platform's line end and HelpText.
  std::string HelpLine() const;
};

// Free text.
class TOptionText : public TOptionBasic {
 public:
  TOptionText(std::uint8_t id, std::string helpText, std::string valueName,
              TOptionValueMode valueMode, bool single, bool emptyAllowed,
              std::string_view defaultText, const std::vector<std::string>& names);

  std::unique_ptr<TOptionValueBasic> CreateValue() override;
  std::string ValueTypeText() const override;
  const char* ClassName() const override { return "TOptionText"; }
  // Returns the current value.
  TOptionValueText& ValueObject() const;
};

// A file-system path; used through its two subclasses.
class TOptionFileObject : public TOptionText {
 public:
  TOptionFileObject(std::uint8_t id, std::string helpText, std::string valueName,
                    TOptionValueMode valueMode, bool single, bool emptyAllowed, bool mustExist,
                    const std::vector<std::string>& names);
  const char* ClassName() const override { return "TOptionFileObject"; }

  // The named file or directory must exist when a value is converted.
  bool MustExist;
};

class TOptionDirectory : public TOptionFileObject {
 public:
  TOptionDirectory(std::uint8_t id, std::string helpText, TOptionValueMode valueMode, bool single,
                   bool emptyAllowed, bool mustExist, const std::vector<std::string>& names);

  std::unique_ptr<TOptionValueBasic> CreateValue() override;
  std::string ValueTypeText() const override;
  const char* ClassName() const override { return "TOptionDirectory"; }
};

class TOptionFile : public TOptionFileObject {
 public:
  TOptionFile(std::uint8_t id, std::string helpText, TOptionValueMode valueMode, bool single,
              bool emptyAllowed, bool mustExist, const std::vector<std::string>& names);

  std::unique_ptr<TOptionValueBasic> CreateValue() override;
  std::string ValueTypeText() const override;
  const char* ClassName() const override { return "TOptionFile"; }
};

class TOptionBoolean : public TOptionBasic {
 public:
  TOptionBoolean(std::uint8_t id, std::string helpText, TOptionValueMode valueMode,
                 bool defaultValue, const std::vector<std::string>& names);

  std::unique_ptr<TOptionValueBasic> CreateValue() override;
  std::string ValueTypeText() const override;
  const char* ClassName() const override { return "TOptionBoolean"; }
  // Returns the first received value, or DefaultBool when none was received.
  bool Value() const;
  // Returns the default.
  bool DefaultBool() const;
};

class TOptionInteger : public TOptionBasic {
 public:
  TOptionInteger(std::uint8_t id, std::string helpText, std::int32_t defaultValue,
                 std::int32_t minValue, std::int32_t maxValue, bool single,
                 const std::vector<std::string>& names);

  std::unique_ptr<TOptionValueBasic> CreateValue() override;
  std::string ValueTypeText() const override;
  const char* ClassName() const override { return "TOptionInteger"; }
  // Returns the current value.
  TOptionValueInteger& ValueObject() const;
  // Returns the newest received number, or the default.
  std::int32_t Value() const;

  std::int32_t MaxValue;
  std::int32_t MinValue;
};

// A minimum age with an optional unit ("36h", "30"); see TOptionValueAge. Its help shows the
// value name, "age".
class TOptionAge : public TOptionBasic {
 public:
  TOptionAge(std::uint8_t id, std::string helpText, const std::vector<std::string>& names);

  std::unique_ptr<TOptionValueBasic> CreateValue() override;
  std::string ValueTypeText() const override { return ValueName; }
  const char* ClassName() const override { return "TOptionAge"; }
  // Returns the newest received age, or the default, 0 days.
  const TAge& Value() const;
};

}  // namespace kestrove
