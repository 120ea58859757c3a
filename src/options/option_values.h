// Option values and their origins.
//
// Every value an option receives (from the command line, a configuration file, or as its
// built-in default) is an object that keeps the text exactly as it arrived, a converted form
// (for the kinds that convert), and where it came from. Conversion and checking happen inside the
// value: text is taken as it is, booleans accept a few words and digits, integers a decimal number
// inside the option's range, and file and directory values expand relative paths and can insist
// that the object exists. A bad value is reported through the option set, which ends the process.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/paths.h"
#include "support/retention.h"

namespace kestrove {

class TOptionBasic;

// Where a value came from.
enum TOptionOriginKind : std::uint8_t {
  okNone = 0,         // not set: "(NULL)"
  okCommandLine = 1,  // the command line: "(Commandline)"
  okFile = 2,         // a configuration file: its name
  okDefault = 3,      // an option's built-in default: empty text
};

// Why an entry or a value was refused.
enum TOptionErrorReason : std::uint8_t {
  erNoSuchOption = 0,
  erInvalidValue = 1,
  erValueRequired = 2,
  erNoValueAllowed = 3,
  erFileObjectMissing = 4,
  // An entry that does not begin with a prefix: on the command line, a value after a blank where
  // "=" belongs, another tool's syntax ("/a=30") or a pasted dash; in a configuration file, a line
  // such as "keep=3". Passing it over would run a different cleanup from the one meant.
  erNotAnOption = 5,
};

class TOptionOrigin {
 public:
  // Returns whether kind and file name are the same.
  bool operator==(const TOptionOrigin& other) const {
    return Kind == other.Kind && FileName == other.FileName;
  }

  explicit TOptionOrigin(TOptionOriginKind kind = okNone) : Kind(kind) {}

  TOptionOriginKind Kind;
  // The configuration file's name as it was opened, for okFile; empty otherwise.
  std::string FileName;

  // Copies kind and file name from `source` (AssignTo: into `dest`).
  void Assign(const TOptionOrigin& source);
  void AssignTo(TOptionOrigin& dest) const { dest.Assign(*this); }
  // Resets to okNone with an empty file name.
  void Clear();
  // Returns "(NULL)", "(Commandline)", the file name, or empty text for a default.
  std::string GetText() const;
};

// The base of every value. Values are created by their option (CreateValue) and owned by the
// option's value list or default. A configuration file may give a million values, so a value is
// small: it shares its origin with the other values of the same source (an origin never changes
// once made), and only the converting kinds hold a converted text beside the given one.
class TOptionValueBasic {
 public:
  // Stores the option (not owned; may be null) and takes over `origin`.
  explicit TOptionValueBasic(TOptionBasic* option, TOptionOrigin origin = TOptionOrigin());
  virtual ~TOptionValueBasic() = default;
  TOptionValueBasic(const TOptionValueBasic&) = delete;
  TOptionValueBasic& operator=(const TOptionValueBasic&) = delete;

  TOptionBasic* Option;
  // The text exactly as it arrived; never altered by conversion.
  std::string GivenText;

  // Returns where the value came from.
  const TOptionOrigin& Origin() const;
  // Makes the value's origin `origin`, shared with the other values of its source; null stands
  // for an origin of kind okNone.
  void SetOrigin(std::shared_ptr<const TOptionOrigin> origin) { origin_ = std::move(origin); }

  // Returns the value as text: the given text here, the converted form in the converting kinds.
  virtual std::string GetText();
  // Returns the same text, leaving the value without it; used when the value goes right after.
  virtual std::string TakeText();
  // A hook without effect; runs at construction and at the start of every TextChanged.
  virtual void Prepare() {}
  // Runs after GivenText changed: Prepare, Convert, then the option's ValueChanged.
  virtual void TextChanged();
  // Derives the internal form from GivenText and checks it; here the text is taken as it is. A
  // bad text is reported through ReportInvalid and ends the process.
  virtual void Convert() {}

  // Sets a new given text and converts it; a text equal to the one held changes nothing.
  void SetText(std::string_view text);
  // Returns: given value="G", internal value="I", set by ORIGIN
  std::string DescribeValue();
  // Reports a bad value through the option set. Never returns: when an error hook takes the
  // report over, writes "Error: invalid value "TEXT"" and ends the process with exit code 123.
  [[noreturn]] void ReportInvalid(TOptionErrorReason reason, std::string_view text);

 private:
  std::shared_ptr<const TOptionOrigin> origin_;
};

// Free text, taken unchanged: its internal form is the given text itself.
class TOptionValueText : public TOptionValueBasic {
 public:
  using TOptionValueBasic::TOptionValueBasic;
};

// The common parent of the converting kinds, which hold their converted form.
class TOptionValueCached : public TOptionValueBasic {
 public:
  using TOptionValueBasic::TOptionValueBasic;

  // The converted form, written by Convert.
  std::string InternalText;

  std::string GetText() override;
  std::string TakeText() override { return GetText(); }
  void Convert() override;
};

// "true", "false", "1" or "0" in any letter case, blanks around ignored; the empty text is true.
class TOptionValueBoolean : public TOptionValueCached {
 public:
  using TOptionValueCached::TOptionValueCached;

  bool Value = false;
  // Value holds the conversion of GivenText or was set directly.
  bool Converted = false;

  std::string GetText() override;
  void Convert() override;

  // Returns the value, converting GivenText first when that has not happened yet.
  bool GetValue();
  // Sets the value directly (used for defaults).
  void SetValue(bool value);
  // Marks the value converted (or not) and refreshes InternalText.
  void SetConverted(bool converted);
};

// A signed decimal number, optionally grouped by the locale's thousands separator, inside the
// option's range.
class TOptionValueInteger : public TOptionValueCached {
 public:
  using TOptionValueCached::TOptionValueCached;

  std::int32_t Value = 0;

  std::string GetText() override;
  void Convert() override;
};

// A minimum age: a whole number with an optional unit min, h, d or w (see ParseAge), read with
// the option set's thousands separator. The internal text is the text as given.
class TOptionValueAge : public TOptionValueCached {
 public:
  using TOptionValueCached::TOptionValueCached;

  TAge Age;

  void Convert() override;
};

// A file-system path; relative paths are expanded against the directory of the configuration
// file that gave them, or else the program's directory (the option set's ProgramPath).
class TOptionValueFileObject : public TOptionValueCached {
 public:
  using TOptionValueCached::TOptionValueCached;

  std::string GetText() override;
  void Convert() override;

  // Returns `text`, with its separators made native (WithSeparators), unchanged when it is
  // absolute; otherwise the directory of `baseFileName`
  // (or, when that is empty, of `programPath`), with a trailing separator, followed by `text`.
  // The empty text gives that directory itself; with both paths empty, `text` stays as it is.
  // `style` chooses the path rules. Cannot fail.
  static std::string ExpandPath(std::string_view text, std::string_view baseFileName,
                                std::string_view programPath, PathStyle style = kNativePathStyle);

 private:
  // The program's path from the option set that owns the value's option; empty without one.
  std::string ProgramPath() const;
};

// A file name; with the option's MustExist, the file must exist.
class TOptionValueFile : public TOptionValueFileObject {
 public:
  using TOptionValueFileObject::TOptionValueFileObject;
  void Convert() override;
};

// A directory name; with the option's MustExist, the directory must exist.
class TOptionValueDir : public TOptionValueFileObject {
 public:
  using TOptionValueFileObject::TOptionValueFileObject;
  void Convert() override;
};

// The values of one option in order of arrival; a single-valued list keeps only the newest.
class TOptionValues {
 public:
  explicit TOptionValues(bool multiple) : Multiple(multiple) {}
  ~TOptionValues() { Clear(); }
  TOptionValues(const TOptionValues&) = delete;
  TOptionValues& operator=(const TOptionValues&) = delete;

  bool Multiple;
  // The option owning this list; set by the option's constructor.
  TOptionBasic* Option = nullptr;

  // Appends `value`; in a single-valued list the previous value is freed first.
  void Add(std::unique_ptr<TOptionValueBasic> value);
  size_t Count() const { return Items.size(); }
  // Returns the value at `index` (0-based, in order of arrival); index must be valid.
  TOptionValueBasic& Get(size_t index) const { return *Items.at(index); }
  // Frees the value at `index` and removes it.
  void Delete(size_t index);
  // Deletes every value, the last first.
  void Clear();
  // Returns the text of every value in order of arrival, freeing each value as soon as its text
  // is taken (the result grows as the values go, without a second copy of the whole list); the
  // list is empty afterwards.
  std::vector<std::string> TakeTexts();

 private:
  std::vector<std::unique_ptr<TOptionValueBasic>> Items;
};

}  // namespace kestrove
