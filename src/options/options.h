// The option set and the entry lists it parses.
//
// `TOptions` holds a program's option definitions and turns lists of entries (command-line
// arguments or configuration-file lines such as --keep=3 or -f) into option values: it
// recognises entries by their prefix, splits name and value, finds the option by name, enforces
// the value mode, offers each entry to the program's hooks, stores the value with its origin, and
// reports every error with a fixed message through the overridable Fail, which ends the process.
// `TParamList` is a list of entries sharing one origin; it also reads configuration files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "options/option_definitions.h"
#include "options/option_values.h"

namespace kestrove {

// What became of a configuration file that LoadFromConfFile was to read.
enum TConfFileStatus : unsigned char {
  cfRead,        // read; its entries were appended
  cfNotRegular,  // not a regular file (a FIFO, a device, a socket; Windows: not a disk file)
  cfUnreadable,  // it cannot be opened or read; the OS error number comes with it
  cfTooLarge,    // larger than kMaxConfFileBytes
  cfNotText,     // holds a NUL byte or text after a Ctrl-Z, or starts with a UTF-16 byte-order mark
  cfNotUtf8,     // starts with a UTF-8 byte-order mark, but the rest is not UTF-8
};
struct TConfFileResult {
  TConfFileStatus Status = cfRead;
  int Error = 0;          // the OS error number of cfUnreadable, else 0
  std::size_t Bytes = 0;  // the size of the file read, for cfRead
};

// The largest configuration file read: 16 MiB.
inline constexpr std::size_t kMaxConfFileBytes = 16 << 20;

// A list of entries that a parse consumes, with the origin they share.
class TParamList {
 public:
  explicit TParamList(TOptionOriginKind originKind = okNone) : Origin(originKind) {}

  TOptionOrigin Origin;

  void Add(std::string entry) { Entries.push_back(std::move(entry)); }
  size_t Count() const { return Entries.size(); }
  const std::string& Get(size_t index) const { return Entries.at(index); }
  // Returns the entry at `index`, leaving an empty entry in its place; index must be valid.
  std::string Take(size_t index) { return std::move(Entries.at(index)); }
  void Delete(size_t index) { Entries.erase(Entries.begin() + static_cast<std::ptrdiff_t>(index)); }
  // Removes every entry and resets Origin to okNone with no file name.
  void Clear();

  // Appends the entries of the configuration file `fileName` and sets Origin to okFile with that
  // name. A line ends at CR, CR LF or LF; Ctrl-Z ends the file; leading blanks are dropped;
  // blank lines and comment lines are skipped. A UTF-8 byte-order mark at the start is skipped;
  // a file that is valid UTF-8 is read as it is, any other without a mark as the ANSI code page
  // (platform::FromAnsiCodePage: converted to UTF-8 on Windows, bytes on POSIX). Returns the
  // outcome: the file must be a regular file, readable, at most kMaxConfFileBytes long and text (no
  // NUL byte, no UTF-16 byte-order mark, nothing but blanks and line ends after a Ctrl-Z, and
  // UTF-8 when it begins with a UTF-8 byte-order mark); a file refused for any of these adds no
  // entry at all, so that no line of it can be lost without a word.
  TConfFileResult LoadFromConfFile(const std::string& fileName);
  // Appends the entries of configuration-file text (see LoadFromConfFile) without touching
  // Origin.
  void AddConfText(std::string_view text);
  // Returns whether the first non-blank character of `line` is ';' or '#'.
  static bool IsCommentLine(std::string_view line);

 private:
  std::deque<std::string> Entries;
};

class TOptions {
 public:
  using ErrorHook =
      std::function<void(TOptions& options, TOptionBasic* option, TOptionErrorReason reason,
                         const std::string& text, bool& handled)>;
  using OptionHook = std::function<void(TOptions& options, TOptionBasic& option, std::string& value,
                                        const TOptionOrigin& origin, bool& handled)>;
  using ValueAddedHook = std::function<void(TOptionBasic& option)>;
  using ValueChangedHook =
      std::function<void(TOptions& options, TOptionBasic& option, TOptionValueBasic& value)>;

  TOptions(char shortPrefix, std::string longPrefix, std::uint8_t errorExitCode);
  virtual ~TOptions();
  TOptions(const TOptions&) = delete;
  TOptions& operator=(const TOptions&) = delete;

  std::uint8_t ErrorExitCode;
  char ShortPrefix;
  std::string LongPrefix;
  char ValueSeparator = '=';
  // The separator of digit groups in integer values: the user's locale's, or a comma.
  char ThousandSeparator;
  // The program's full path, as the program found it at start. Relative file and directory
  // values that no configuration file gave expand against its directory; when it is empty they
  // stay relative (to the current directory).
  std::string ProgramPath;

  // May take over the report of an option error.
  ErrorHook OnError;
  // Told about every value stored by a parse.
  ValueAddedHook OnValueAdded;
  // Offered every recognised entry before its value is stored; may change the value or take the
  // entry over.
  OptionHook OnOption;
  // Told about every converted change of a value's text.
  ValueChangedHook OnValueChanged;

  // Appends `option` and becomes its owner; returns it.
  TOptionBasic& Add(std::unique_ptr<TOptionBasic> option);
  size_t Count() const { return Options.size(); }
  // Returns the definition at `index`, in order of addition; index must be valid.
  TOptionBasic& Get(size_t index) const { return *Options.at(index); }
  // Frees the definition at `index`.
  void Delete(size_t index);
  // Deletes every definition, the last first.
  void Clear();
  // Returns whether a definition has `id`; *index receives the first one's position.
  bool FindByID(std::uint8_t id, size_t* index = nullptr) const;
  // Returns the first definition with `id`, or null.
  TOptionBasic* GetByID(std::uint8_t id) const;
  // Returns whether a definition has the name; the first in order of addition wins. *index
  // receives its position, *nameIndex the matching name's position in its Names.
  bool FindByName(std::string_view name, size_t* index = nullptr,
                  size_t* nameIndex = nullptr) const;

  // Returns whether `entry` starts with the long prefix or else the short prefix; *prefixLength
  // receives the length of the prefix found.
  bool IsOption(std::string_view entry, size_t* prefixLength = nullptr) const;
  // Splits `text` at its first value separator into a name (blanks trimmed) and a value (kept
  // as it is). Returns whether the name is not empty.
  bool SplitEntry(std::string_view text, std::string* name, std::string* value) const;
  // The same, giving where the value starts in `text` instead of a copy of it (text.size() when
  // there is no separator).
  bool SplitEntryAt(std::string_view text, std::string* name, size_t* valueStart) const;
  // Processes and removes every entry of `list`, in order; each entry takes effect before the
  // next is looked at. An empty entry is passed over; any other entry that does not begin with a
  // prefix is refused (erNotAnOption). Errors end the process through ReportError.
  void Parse(TParamList& list);
  // Returns the entry whose hooks (OnOption, OnValueAdded) are running, as it stood in its list
  // (a configuration file's line without its leading blanks), for a hook that must show it; empty
  // when no hook runs. The view is valid until the hook returns.
  std::string_view CurrentEntry() const;

  // Reports an option error: the OnError hook may take it over (then this returns); otherwise
  // Fail is called with "Error: " and FormatError's message, and the process ends. `origin` is
  // where the entry came from; only erNotAnOption uses it.
  void ReportError(TOptionBasic* option, TOptionErrorReason reason, std::string_view text,
                   const TOptionOrigin* origin = nullptr);
  // Returns the message for an error, without the "Error: " prefix. The text and the
  // configuration file's name are shown with their line-breaking characters as '?' (see
  // Showable); erNotAnOption names the configuration file when `origin` is one.
  std::string FormatError(TOptionBasic* option, TOptionErrorReason reason, std::string_view text,
                          const TOptionOrigin* origin = nullptr) const;
  // The final report of an option error: writes `message` as one line to standard output and
  // ends the process with `exitCode`. Overrides must not return either.
  [[noreturn]] virtual void Fail(const std::string& message, int exitCode);

  // Returns a shared record equal to `origin`. Consecutive calls with equal origins (the values
  // of one configuration file or of the command line) get the same record, so that a million
  // values hold one file name, not a million. Cannot fail.
  std::shared_ptr<const TOptionOrigin> SharedOrigin(const TOptionOrigin& origin);

 private:
  std::vector<std::unique_ptr<TOptionBasic>> Options;
  // The entry whose hooks run, or null; see CurrentEntry.
  const std::string* currentEntry_ = nullptr;
  // The origin SharedOrigin handed out last.
  std::shared_ptr<const TOptionOrigin> lastOrigin_;
};

}  // namespace kestrove
