#include "options/options.h"

#include <algorithm>

#include "platform/platform.h"
#include "support/message_format.h"
#include "support/text.h"

namespace kestrove {
namespace {

constexpr char kCtrlZ = 26;

// Points *slot at an entry for as long as the scope lasts, then back at what it pointed to
// before, also when the scope is left by an exception.
class CurrentEntryScope {
 public:
  CurrentEntryScope(const std::string** slot, const std::string* entry)
      : slot_(slot), outer_(*slot) {
    *slot_ = entry;
  }
  ~CurrentEntryScope() { *slot_ = outer_; }
  CurrentEntryScope(const CurrentEntryScope&) = delete;
  CurrentEntryScope& operator=(const CurrentEntryScope&) = delete;

 private:
  const std::string** slot_;
  const std::string* outer_;
};

}  // namespace

void TParamList::Clear() {
  Entries.clear();
  Origin.Clear();
}

TConfFileResult TParamList::LoadFromConfFile(const std::string& fileName) {
  Origin.Kind = okFile;
  Origin.FileName = fileName;
  std::string text;
  TConfFileResult result;
  switch (platform::ReadRegularFile(fileName, kMaxConfFileBytes, &text, &result.Error)) {
    case platform::ReadFileResult::kRead: break;
    case platform::ReadFileResult::kNotRegular: return {cfNotRegular, 0};
    case platform::ReadFileResult::kUnreadable: result.Status = cfUnreadable; return result;
    case platform::ReadFileResult::kTooLarge: return {cfTooLarge, 0};
  }
  result.Bytes = text.size();
  // A UTF-16 file (what some shells write by default) would lose every line to its NUL bytes;
  // any NUL byte would cut a value short where the rest of the program reads it.
  const bool utf16 = text.rfind("\xff\xfe", 0) == 0 || text.rfind("\xfe\xff", 0) == 0;
  if (utf16 || text.find('\0') != std::string::npos) return {cfNotText, 0};
  // Ctrl-Z ends the file, but one followed by further text is a stray byte that would cut off
  // every entry after it.
  const size_t eof = text.find(kCtrlZ);
  if (eof != std::string::npos &&
      !std::all_of(text.begin() + static_cast<std::ptrdiff_t>(eof) + 1, text.end(), IsSpace)) {
    return {cfNotText, 0};
  }
  // A byte-order mark would otherwise make the first line an entry that is not an option.
  const bool bom = text.rfind("\xef\xbb\xbf", 0) == 0;
  if (bom) text.erase(0, 3);
  // UTF-8 (ASCII included) is taken as it is; anything else without a mark is text in the ANSI
  // code page, which Windows converts to UTF-8 and POSIX keeps as bytes. A file whose mark
  // declares UTF-8 is not guessed at: one stray byte would turn every name in it into others.
  if (!IsValidUtf8(text)) {
    if (bom) return {cfNotUtf8, 0};
    text = platform::FromAnsiCodePage(text);
  }
  AddConfText(text);
  return result;
}

void TParamList::AddConfText(std::string_view text) {
  const size_t eof = text.find(kCtrlZ);
  if (eof != std::string_view::npos) text = text.substr(0, eof);
  size_t start = 0;
  while (start < text.size()) {
    // A line ends at CR, CR LF, or LF alone: editors and version control on POSIX write LF.
    size_t end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++start;
    while (!line.empty() && IsSpace(line.front())) line.remove_prefix(1);
    if (line.empty() || IsCommentLine(line)) continue;
    Entries.emplace_back(line);
  }
}

bool TParamList::IsCommentLine(std::string_view line) {
  size_t index = 1;
  if (!SkipChars(line, &index, 0, false, IsSpace)) return false;
  return line[index - 1] == ';' || line[index - 1] == '#';
}

TOptions::TOptions(char shortPrefix, std::string longPrefix, std::uint8_t errorExitCode)
    : ErrorExitCode(errorExitCode),
      ShortPrefix(shortPrefix),
      LongPrefix(std::move(longPrefix)),
      ThousandSeparator(platform::UserFormatSettings().ThousandSeparator) {}

TOptions::~TOptions() {
  Clear();
}

TOptionBasic& TOptions::Add(std::unique_ptr<TOptionBasic> option) {
  option->Owner = this;
  Options.push_back(std::move(option));
  return *Options.back();
}

void TOptions::Delete(size_t index) {
  Options.erase(Options.begin() + static_cast<std::ptrdiff_t>(index));
}

void TOptions::Clear() {
  while (!Options.empty()) Delete(Options.size() - 1);
}

bool TOptions::FindByID(std::uint8_t id, size_t* index) const {
  for (size_t i = 0; i < Options.size(); ++i) {
    if (Options[i]->ID == id) {
      if (index) *index = i;
      return true;
    }
  }
  return false;
}

TOptionBasic* TOptions::GetByID(std::uint8_t id) const {
  size_t index = 0;
  return FindByID(id, &index) ? Options[index].get() : nullptr;
}

bool TOptions::FindByName(std::string_view name, size_t* index, size_t* nameIndex) const {
  for (size_t i = 0; i < Options.size(); ++i) {
    size_t found = 0;
    if (Options[i]->FindName(name, &found)) {
      if (index) *index = i;
      if (nameIndex) *nameIndex = found;
      return true;
    }
  }
  return false;
}

bool TOptions::IsOption(std::string_view entry, size_t* prefixLength) const {
  size_t length = 0;
  if (!LongPrefix.empty() && entry.substr(0, LongPrefix.size()) == LongPrefix) {
    length = LongPrefix.size();
  } else if (!entry.empty() && entry[0] == ShortPrefix) {
    length = 1;
  } else {
    return false;
  }
  if (prefixLength) *prefixLength = length;
  return true;
}

bool TOptions::SplitEntry(std::string_view text, std::string* name, std::string* value) const {
  size_t valueStart = 0;
  const bool named = SplitEntryAt(text, name, &valueStart);
  *value = std::string(text.substr(valueStart));
  return named;
}

bool TOptions::SplitEntryAt(std::string_view text, std::string* name, size_t* valueStart) const {
  const size_t separator = text.find(ValueSeparator);
  *name = TrimBy(text.substr(0, separator), IsSpace);
  *valueStart = separator == std::string_view::npos ? text.size() : separator + 1;
  return !name->empty();
}

void TOptions::Parse(TParamList& list) {
  while (list.Count() > 0) {
    // The entry is moved out; the list keeps its place until it has been handled.
    const std::string entry = list.Take(0);
    size_t prefixLength = 0;
    if (IsOption(entry, &prefixLength)) {
      std::string name;
      size_t valueStart = 0;
      size_t index = 0;
      size_t nameIndex = 0;
      if (!SplitEntryAt(std::string_view(entry).substr(prefixLength), &name, &valueStart) ||
          !FindByName(name, &index, &nameIndex)) {
        ReportError(nullptr, erNoSuchOption, name);
      } else {
        std::string value = entry.substr(prefixLength + valueStart);
        TOptionBasic& option = *Options[index];
        option.NameIndex = static_cast<std::int32_t>(nameIndex);
        if (option.ValueMode == vmRequired && value.empty() && !option.EmptyAllowed) {
          ReportError(&option, erValueRequired, name);
        }
        if (option.ValueMode == vmNone && !value.empty()) {
          ReportError(&option, erNoValueAllowed, name);
        }
        // The hooks may show the whole entry; a parse they start sets its own and gives this one
        // back, also when it ends with an error.
        const CurrentEntryScope scope(&currentEntry_, &entry);
        bool handled = false;
        if (OnOption) OnOption(*this, option, value, list.Origin, handled);
        if (!handled) {
          option.AddValue(std::move(value), list.Origin);
          if (OnValueAdded) OnValueAdded(option);
        }
      }
    } else if (!entry.empty()) {
      ReportError(nullptr, erNotAnOption, entry, &list.Origin);
    }
    // A hook may have cleared or refilled the list; only the entry just handled goes.
    if (list.Count() > 0) list.Delete(0);
  }
}

std::string_view TOptions::CurrentEntry() const {
  return currentEntry_ ? std::string_view(*currentEntry_) : std::string_view();
}

void TOptions::ReportError(TOptionBasic* option, TOptionErrorReason reason, std::string_view text,
                           const TOptionOrigin* origin) {
  bool handled = false;
  if (OnError) OnError(*this, option, reason, std::string(text), handled);
  if (handled) return;
  Fail("Error: " + FormatError(option, reason, text, origin), ErrorExitCode);
}

std::string TOptions::FormatError(TOptionBasic* option, TOptionErrorReason reason,
                                  std::string_view text, const TOptionOrigin* origin) const {
  const std::string quoted = "\"" + Showable(text) + "\"";
  switch (reason) {
    case erNotAnOption:
      if (origin && origin->Kind == okFile) {
        return "line " + quoted + " of conffile \"" + Showable(origin->FileName) +
               "\" is not an option";
      }
      return "argument " + quoted + " is not an option";
    case erNoSuchOption: return "unknown option " + quoted;
    case erInvalidValue:
      return "invalid value " + quoted + " for option " +
             (option ? option->DisplayName(true) : std::string());
    case erValueRequired: return "option " + quoted + " requires a value";
    case erNoValueAllowed: return "option " + quoted + " allows no value";
    case erFileObjectMissing: return "file object " + quoted + " does not exist";
  }
  return "(no error message given) error reason=" + Showable(text) +
         ", option=" + (option ? option->DisplayName(false) : std::string());
}

std::shared_ptr<const TOptionOrigin> TOptions::SharedOrigin(const TOptionOrigin& origin) {
  if (!lastOrigin_ || !(*lastOrigin_ == origin)) {
    lastOrigin_ = std::make_shared<const TOptionOrigin>(origin);
  }
  return lastOrigin_;
}

void TOptions::Fail(const std::string& message, int exitCode) {
  platform::WriteStdout(message + std::string(platform::kLineEnd));
  platform::EndProcess(exitCode);
}

}  // namespace kestrove
