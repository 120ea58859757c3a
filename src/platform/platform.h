// The one interface through which Kestrove reaches the operating system.
//
// Everything the rest of the program needs from the OS is declared here: the clock, file times,
// the user's format settings, standard output, the log file, directory enumeration and deletion,
// file and directory tests, string conversion and ending the process. There is one implementation
// per system (win32/ and posix/), chosen by CMake; no other directory includes system headers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kestrove::platform {

#ifdef _WIN32
// Names found on disk and the paths built from them: UTF-16 on Windows.
using NativeChar = wchar_t;
inline constexpr bool kWindowsPaths = true;
// File names compare without case on Windows.
inline constexpr bool kNamesIgnoreCase = true;
#else
// Names found on disk: the raw bytes the kernel returns, never re-encoded.
using NativeChar = char;
inline constexpr bool kWindowsPaths = false;
inline constexpr bool kNamesIgnoreCase = false;
#endif
using NativeString = std::basic_string<NativeChar>;
using NativeStringView = std::basic_string_view<NativeChar>;

// The platform's line end for every text the program writes.
inline constexpr std::string_view kLineEnd = kWindowsPaths ? "\r\n" : "\n";
// The path separator of the platform's path rules.
inline constexpr char kPathSeparator = kWindowsPaths ? '\\' : '/';

// A calendar date and time of day, as the local clock or a converted file time gives it.
struct DateTimeParts {
  int Year = 0;
  int Month = 0;  // 1..12
  int Day = 0;    // 1..31
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int Millisecond = 0;
  int DayOfWeek = 0;  // 0 = Sunday .. 6 = Saturday
};

// A file time: 100-nanosecond intervals since 1601-01-01 00:00 UTC (the Windows FILETIME).
using FileTime = std::uint64_t;

// Returns the current local date and time, with milliseconds. Cannot fail.
DateTimeParts LocalNow();

// Converts a UTC file time to local calendar time, applying the UTC offset in force now (not the
// one in force at the file's time), so that all ages of a run shift alike. Cannot fail; times the
// system cannot convert come back as the nearest representable date.
DateTimeParts FileTimeToLocal(FileTime time);

// The user's settings for dates, times and numbers, already translated into the format letters
// of the time-stamp formatter ("mm/dd/yy", "hh:nn:ss ampm", ...).
struct FormatSettings {
  std::string ShortDateFormat = "mm/dd/yy";
  std::string LongDateFormat = "dddd, mmmm d, yyyy";
  std::string ShortTimeFormat = "hh:nn";
  std::string LongTimeFormat = "hh:nn:ss";
  std::string DateSeparator = "/";
  std::string TimeSeparator = ":";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  char DecimalSeparator = '.';
  // One byte; a comma when the locale has none, or one that is not a single byte.
  char ThousandSeparator = ',';
  std::string ShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::string LongMonthNames[12] = {"January",   "February", "March",    "April",
                                    "May",       "June",     "July",     "August",
                                    "September", "October",  "November", "December"};
  // Indexed by DateTimeParts::DayOfWeek, Sunday first.
  std::string ShortDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::string LongDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
};

// Returns the user's format settings, read from the OS once per process. Settings the OS cannot
// give keep the defaults above. Cannot fail.
const FormatSettings& UserFormatSettings();

// Returns the program's full path as 8-bit text (Windows: GetModuleFileNameW; Linux: the resolved
// /proc/self/exe, else argv[0] made absolute). `argv0` is the fallback. Cannot fail.
std::string ProgramPath(const char* argv0 = nullptr);

// Converts 8-bit text (the ANSI code page on Windows) to a native string and back. On POSIX both
// are the identity. Characters that have no 8-bit form become '?'.
NativeString ToNative(std::string_view text);
std::string FromNative(NativeStringView text);

// Standard output: 8-bit bytes, written unchanged (on Windows in binary mode, so CR LF is written
// exactly as given). When standard output is a console every call is flushed at once; otherwise
// output is buffered until FlushStdout or EndProcess. Write errors are not reported.
void WriteStdout(std::string_view text);
void FlushStdout();
// Returns whether standard output is a console (a terminal).
bool StdoutIsConsole();

// Flushes standard output and ends the process with `code`. Never returns.
[[noreturn]] void EndProcess(int code);

// The result of AppendToFile when the file cannot be opened or created.
inline constexpr int kCannotOpenFile = 103;

// Appends `data` to the file `name`, creating it when missing; an existing file is never
// truncated and a directory of that name fails. The file is opened, written and closed within the
// call; while it is open other writers are shut out (Windows: shared for reading only).
// Returns 0, kCannotOpenFile when the file cannot be opened or created, or the OS error number
// when a write fails after a successful open.
int AppendToFile(const NativeString& name, std::string_view data);

// Deletes the file at the full native path `path` (a symbolic link itself, never its target).
// Returns 0 or the OS error number.
int RemoveFile(const NativeString& path);

// Returns whether `path` names an existing file that is not a directory (Windows: a directory
// search whose entry has a DOS-representable last-write time, so wildcards in the name match).
bool FileExists(const std::string& path);

// Returns whether `path` names an existing directory. When the query fails, *error (if given)
// receives the OS error number and the answer is false; when it succeeds *error receives 0, and
// an existing non-directory answers false.
bool DirExists(const std::string& path, int* error = nullptr);

// The identity of a file on disk (POSIX: device and inode; Windows: volume serial and file
// index), used to tell whether two names refer to the same file.
struct FileIdentity {
  std::uint64_t Volume = 0;
  std::uint64_t Index = 0;
  friend bool operator==(const FileIdentity& a, const FileIdentity& b) {
    return a.Volume == b.Volume && a.Index == b.Index;
  }
};

// Returns whether the identity of the file `path` could be read; fills *out on success.
bool GetFileIdentity(const std::string& path, FileIdentity* out);

// Reads the whole file `path` into *out. Returns false (and leaves *out empty) when the file
// cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string* out);

// File attribute bits of a directory entry, as Windows defines them.
inline constexpr std::uint32_t kAttrReadOnly = 0x01;
inline constexpr std::uint32_t kAttrVolumeLabel = 0x08;
inline constexpr std::uint32_t kAttrDirectory = 0x10;

// One entry of a directory enumeration.
struct DirEntry {
  NativeString Name;
  std::uint32_t Attributes = 0;
  FileTime CreationTime = 0;
  FileTime LastWriteTime = 0;
  FileTime LastAccessTime = 0;
};

// Decides whether an entry name is wanted; called before anything else is read for the entry.
using NameFilter = std::function<bool(NativeStringView name)>;

// One directory opened for the enumeration of one pattern, and the place its files are deleted
// from. On POSIX the directory stays open for the object's life, so deletions happen in exactly
// the directory that was enumerated even if its path is changed meanwhile. On Windows, which
// deletes by full path, the directory is held open without delete sharing for the object's
// life, so it cannot be moved or removed (and its path taken over) meanwhile.
class DirectoryScan {
 public:
  virtual ~DirectoryScan() = default;

  // Opens `dir` (native; empty means the current directory, otherwise it ends with a separator)
  // for the entries matching `pattern`. Windows asks the system to match the pattern and then
  // passes each long name to `filter`; POSIX passes every name to `filter`. Entries the filter
  // refuses are skipped silently. Returns null when the directory cannot be enumerated (missing,
  // no access, or, on Windows, no name matches); *error (if given) receives the OS error number.
  static std::unique_ptr<DirectoryScan> Open(const NativeString& dir, const NativeString& pattern,
                                             NameFilter filter, int* error = nullptr);

  // Fetches the next wanted entry into *entry. Returns false at the end of the directory or when
  // the enumeration fails; both end it.
  virtual bool Next(DirEntry* entry) = 0;

  // Deletes the file `name` (terminated) of this directory, whose full path is `fullPath` (Windows
  // deletes by the full path, POSIX by the name relative to the open directory and ignores
  // `fullPath`; a symbolic link is removed itself, never its target). Returns 0 or the OS error
  // number.
  virtual int Remove(const NativeChar* name, const NativeString& fullPath) const = 0;
};

// Folds the case of a native name for wildcard matching: upper case on Windows, unchanged on
// POSIX, where names compare exactly.
NativeString FoldNameCase(NativeStringView name);

}  // namespace kestrove::platform
