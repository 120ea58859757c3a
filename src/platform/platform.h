// The one interface through which Kestrove reaches the operating system.
//
// Everything the rest of the program needs from the OS is declared here: the clock, file times,
// the user's format settings, standard output, the log file, directory enumeration and deletion,
// file and directory tests, string conversion and ending the process. There is one implementation
// per system (win32/ and posix/), chosen by CMake; what both share sits in this directory itself
// (platform_common.cpp). Operating-system headers (<windows.h>, the POSIX headers) are included
// in this directory only, where the tests' OS helpers (testing.h) live too; the one exception is
// bench/compare_find.cpp, a POSIX-only benchmark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestrove::platform {

#ifdef _WIN32
// Names found on disk and the paths built from them: UTF-16 on Windows.
using NativeChar = wchar_t;
inline constexpr bool kWindowsPaths = true;
#else
// Names found on disk: the raw bytes the kernel returns, never re-encoded.
using NativeChar = char;
inline constexpr bool kWindowsPaths = false;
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

// One reading of the clock: the instant as a UTC file time, and the offset of local time from
// UTC in force at that instant, in file-time ticks (positive east of Greenwich). A run reads the
// clock once and converts every file time with this one offset, so that an age is the time that
// really passed, also across a daylight-saving change.
struct ClockReading {
  FileTime Utc = 0;
  std::int64_t UtcOffset = 0;
};

// Returns the current instant and the UTC offset in force now. Cannot fail.
ClockReading ReadClock();

// Converts the UTC file time `time` to calendar time, shifted by `utcOffset` ticks. Pure and the
// same on every build; a result before 1601 comes back as 1601-01-01 00:00, one past
// 30828-09-14 02:48:05.477 (the largest signed tick count) as that date.
DateTimeParts FileTimeToCalendar(FileTime time, std::int64_t utcOffset);

// Converts a POSIX time (seconds and nanoseconds since 1970-01-01 UTC) to a file time without
// overflow: a time before 1601 gives 0, one past the largest file time gives that largest
// value (UINT64_MAX), so a far-future time stays in the future. Pure and the same on every
// build, so that the arithmetic is tested everywhere; a nanosecond count outside 0..999999999
// is clamped to that range.
FileTime FileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds);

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

// The date and time pictures a locale gives, in the notation of the system they come from. A
// picture the system does not give stays empty.
struct LocalePictures {
  enum class Notation {
    Strftime,  // POSIX nl_langinfo: "%d.%m.%Y", "%H:%M:%S"
    Windows,   // GetLocaleInfoEx: "dd.MM.yyyy", "HH:mm:ss", quoted 'text'
  };
  Notation Kind = Notation::Strftime;
  std::string ShortDate;  // D_FMT; LOCALE_SSHORTDATE
  std::string LongDate;   // LOCALE_SLONGDATE (POSIX has none)
  std::string LongTime;   // T_FMT; LOCALE_STIMEFORMAT
  std::string ShortTime;  // LOCALE_SSHORTTIME (POSIX has none: the long time without seconds)
  std::string TimeAmPm;   // T_FMT_AMPM, which %r stands for (Windows has none)
  // LOCALE_SDATE and LOCALE_STIME. POSIX has none: the first ASCII character that is not a letter
  // in the translated picture, outside quoted text; the default when there is none.
  std::string DateSeparator;
  std::string TimeSeparator;
};

// Translates a locale's pictures into the formatter's letters. Returns the FormatSettings defaults
// with the four date and time formats and the two separators replaced by what the pictures give:
// each occurrence of a one-byte separator outside quoted text becomes the separator letter ('/'
// or ':'), so that the formatter writes the locale's separator there; literal text that holds
// letters is quoted; conversions without a counterpart are dropped. A picture that is empty, or
// translates to nothing, leaves its default. Pure: reads nothing from the OS. Cannot fail.
FormatSettings TranslateLocalePictures(const LocalePictures& pictures);

// Returns the user's format settings, read from the OS once per process. Settings the OS cannot
// give keep the defaults above. Cannot fail.
const FormatSettings& UserFormatSettings();

// Prepares the process, once, at its start, before anything is written. POSIX ignores SIGPIPE
// and SIGXFSZ: a closed pipe or the file-size limit (ulimit -f) then makes the write fail (EPIPE,
// EFBIG), which ends the run as any failed write does (exit code 3), instead of killing the
// process between a removal and its line. Windows has neither signal and does nothing. Cannot
// fail.
void StartProcess();

// Returns the program's full path as 8-bit text. Windows: GetModuleFileNameW (`argv0` is not
// used). POSIX: the resolved /proc/self/exe; when that cannot be read (no /proc), `argv0` made
// absolute: taken as it is when it begins with "/", searched on PATH (as execvp does, "/bin" and
// "/usr/bin" without PATH) when it holds no "/", and otherwise, or when the search finds nothing,
// joined to the current directory, and then resolved with realpath (symbolic links, "." and
// ".."), so that a start through a link finds the program's real directory as /proc/self/exe
// does; a path that cannot be resolved is kept as it is. Called once, at start; everything that
// needs the program's path gets this one result. Returns empty only when neither source gives
// anything.
std::string ProgramPath(const char* argv0);

// What keeps a Windows command line from being taken as typed. Either would silently turn the
// arguments into others, so the program refuses the line instead.
enum class CommandLineFault {
  kNone,
  // The last argument opens a double quote that nothing closes, so it swallows every blank and
  // every argument after the quote: "-x=keep me.log -f would exclude "keep me.log -f".
  kUnclosedQuote,
  // Text follows the closing quote of the program's quoted name without a blank between them:
  // Windows starts "C:\Tools\Kestrove.exe"-f as C:\Tools\Kestrove.exe, and the -f would join
  // argument 0 and be lost.
  kJoinedToProgramName,
};

// A command line split into its arguments, in the native encoding (SplitCommandLine).
struct SplitLine {
  // Argument 0 (the program's name) onwards. Without its fault's text: the program's name stops
  // at its closing quote, and an argument whose quote stays open is left out.
  std::vector<NativeString> Arguments;
  CommandLineFault Fault = CommandLineFault::kNone;
  // kUnclosedQuote: the argument as split, its quote removed ("-x=keep me.log -f");
  // kJoinedToProgramName: the text from the closing quote to the next blank or tab ("-f").
  NativeString FaultText;
};

// The process's arguments, as 8-bit text (CommandLineArguments).
struct ProgramArguments {
  // Argument 1 onwards.
  std::vector<std::string> Arguments;
  // As in SplitLine; always kNone on POSIX, where the system hands the arguments over split.
  CommandLineFault Fault = CommandLineFault::kNone;
  std::string FaultText;
};

// Returns the process's arguments after argument 0, as 8-bit text (UTF-8 on Windows). Windows:
// GetCommandLineW() split by SplitCommandLine, each argument and the fault's text converted from
// UTF-16 without loss (`argc` and `argv`, the C runtime's split in the ANSI code page, are not
// used). POSIX: argv[1] to argv[argc - 1] unchanged, without a fault. Cannot fail; a line that
// cannot be taken as typed comes back with its fault, for the caller to refuse.
ProgramArguments CommandLineArguments(int argc, char** argv);

// Splits a Windows command line into its arguments, argument 0 included: blanks and tabs
// separate arguments, double quotes group (blanks and tabs between them belong to the argument)
// and are removed, and every other character, the backslash included, stands for itself. So
// "-x=a""b" gives -x=ab, and "" alone gives an empty argument. A double quote inside an argument
// can therefore not be expressed. Argument 0 that begins with a quote ends at the next quote, as
// Windows reads the program's name. Returns the arguments and the first fault met: text right
// after the program name's closing quote (kJoinedToProgramName; the split goes on after it), or
// a quote still open at the end of the line (kUnclosedQuote; that last argument is left out of
// the list). Pure; the same on every build, so that the rule is tested everywhere.
SplitLine SplitCommandLine(NativeStringView commandLine);

// Converts 8-bit text to a native string and back. Windows: UTF-8 and UTF-16, without loss (a
// byte sequence that is not UTF-8, or a lone surrogate, becomes U+FFFD); never the ANSI code page,
// whose best-fit mapping would turn a name into another ("\uff41" into "a"). POSIX: the identity.
NativeString ToNative(std::string_view text);
std::string FromNative(NativeStringView text);

// Returns the bytes that stand for 8-bit text in a file or a pipe: a redirected standard output
// and the log file. Windows converts UTF-8 into the ANSI code page, with one '?' for each
// character the code page cannot hold (a surrogate pair is one character) and never a best-fit
// substitute, so that a stored log keeps its encoding; nothing changes when the ANSI code page is
// UTF-8. POSIX writes the bytes as they are. The result views `text` itself when nothing changes,
// else *storage, which receives the converted bytes. Never fails.
std::string_view OutputBytes(std::string_view text, std::string* storage);

// The exit code of a process whose standard output could not be written: there is nowhere left
// to say what happened, so the code alone tells it.
inline constexpr int kStdoutFailedExitCode = 3;

// Standard output. A console gets every call at once: on Windows as UTF-16 through WriteConsoleW,
// so names show as they are; on POSIX as the bytes themselves. A file or pipe gets OutputBytes
// (on Windows in binary mode, so CR LF is written exactly as given), buffered until FlushStdout or
// EndProcess. WriteStdout returns false once a write to standard output has failed (a full disk,
// a closed pipe, /dev/full), also an earlier buffered one; FlushStdout returns false when the
// flush fails or an earlier write did.
bool WriteStdout(std::string_view text);
bool FlushStdout();
// As WriteStdout, except that a file or pipe gets the bytes themselves, never converted to the ANSI
// code page: for output that is UTF-8 on every build (JSON Lines).
bool WriteStdoutUtf8(std::string_view text);

// Flushes standard output and ends the process with `code`, or with kStdoutFailedExitCode when
// standard output could not be written. Never returns.
[[noreturn]] void EndProcess(int code);

// The result of AppendToFile when the file cannot be opened or created.
inline constexpr int kCannotOpenFile = 103;

// Appends `data` (8-bit text, written as OutputBytes gives it) to the file `name`, creating it
// when missing; an existing file is never truncated. Only a regular file is written (Windows: a
// disk file): a directory, a FIFO or a device fails, and on POSIX so does a symbolic link, which is
// never followed. POSIX checks the name with lstat before opening it, so that anything but a
// regular file is refused without being opened, and the opened file must be the one checked. The
// file is opened, written and closed within the call; while it is open other writers are shut out
// (Windows: shared for reading only). Returns 0, kCannotOpenFile when the file cannot be opened or
// created, or the OS error number when a write or the closing fails after a successful open
// (ENOSPC on a full disk, EFBIG at the file-size limit).
int AppendToFile(const NativeString& name, std::string_view data);

// Returns whether `path` names an existing file that is not a directory, following symbolic
// links (POSIX: stat; Windows: GetFileAttributesW). Its time stamps play no part.
bool FileExists(const std::string& path);

// Returns whether `path` names an existing directory. When the query fails, *error (if given)
// receives the OS error number and the answer is false; when it succeeds *error receives 0, and
// an existing non-directory answers false. Windows resolves the path exactly as DirectoryScan::Open
// does (GetFullPathNameW, then the "\\?\" form), so that the directory found is the one a scan
// opens; a full path with a name that still ends in a blank or a dot ("C:\logs " where the system
// keeps the blank) names no directory reliably and answers false with ERROR_INVALID_NAME.
bool DirExists(const std::string& path, int* error = nullptr);

// Returns whether the directory part of `path` holds an entry of its name, of whatever kind: a
// dangling symbolic link, a directory or a file that cannot be read all answer true (POSIX: lstat;
// Windows: GetFileAttributesW, which does not follow links). Only "no such entry" (or no such
// directory) answers false; any other failure of the query answers true, so that the caller goes
// on to open the entry and reports why it cannot.
bool EntryExists(const std::string& path);

// The identity of a file on disk (POSIX: device and inode; Windows: volume serial and file
// index), used to tell whether two names refer to the same file.
struct FileIdentity {
  std::uint64_t Volume = 0;
  std::uint64_t Index = 0;
  friend bool operator==(const FileIdentity& a, const FileIdentity& b) {
    return a.Volume == b.Volume && a.Index == b.Index;
  }
};

// Returns whether the identity of the file `path` could be read; fills *out on success. A
// symbolic link is followed.
bool GetFileIdentity(const std::string& path, FileIdentity* out);
// The same for the entry `path` itself: a symbolic link's own identity, never its target's
// (POSIX: lstat; Windows: the reparse point opened itself).
bool GetEntryIdentity(const std::string& path, FileIdentity* out);

// The outcome of ReadRegularFile.
enum class ReadFileResult {
  kRead,        // *out holds the whole file
  kNotRegular,  // a FIFO, device, socket or directory (Windows: not a disk file)
  kUnreadable,  // it cannot be opened or read: *error holds the OS error number
  kTooLarge,    // it holds more than the given number of bytes
};

// Reads the whole file `path` into *out, if it is a regular file of at most `maxBytes` bytes.
// POSIX checks the path with stat first, so that a device, FIFO or socket is refused without
// being opened, and the opened file must be the one checked (else kUnreadable, error ENOENT).
// The file is opened without blocking (a FIFO without a writer does not hang the call) and
// checked on the open handle before anything is read; a file that grows while it is read past
// `maxBytes` is too large as well. On every result but kRead, *out is empty.
ReadFileResult ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string* out,
                               int* error);

// Converts text in the ANSI code page (what a configuration file that is not UTF-8 holds on
// Windows) to 8-bit text: UTF-8 on Windows; on POSIX, where 8-bit text is the bytes themselves,
// unchanged. Never fails.
std::string FromAnsiCodePage(std::string_view text);

// One entry of a directory enumeration.
struct DirEntry {
  NativeString Name;
  // Whether the entry is a file the run may list and delete: on POSIX a regular file or a
  // symbolic link (never followed); on Windows anything but a directory or a volume label. A name
  // holding a path separator ("/", and on Windows also "\\") is never listable: it cannot name
  // an entry of this directory alone. Everything else (directories, FIFOs, sockets, devices) is
  // only reported.
  bool Listable = false;
  FileTime CreationTime = 0;
  FileTime LastWriteTime = 0;
  FileTime LastAccessTime = 0;
  // The file's size in bytes as a listing shows it (POSIX st_size, of a symbolic link itself;
  // Windows the end-of-file position).
  std::uint64_t Size = 0;
  // The bytes the file takes on its file system (POSIX st_blocks * 512; Windows the allocation
  // size).
  std::uint64_t AllocatedSize = 0;
  // The number of names the file has (POSIX st_nlink); 0 where the enumeration does not tell
  // (Windows: DirectoryScan::ReadLinkCount reads it).
  std::uint32_t LinkCount = 0;
  // Which file the entry was when it was read; a removal checks it again.
  FileIdentity Identity;
  // Whether the entry is a directory a tree walk may enter: a directory itself, never "." or
  // "..", a symbolic link, a junction or any other reparse point.
  bool Directory = false;
};

// Decides whether an entry name is wanted; called once per entry, before anything else is read
// for it, and possibly some entries ahead of the Next call that returns it.
using NameFilter = std::function<bool(NativeStringView name)>;

// One directory, opened once, enumerated once, and the only way its files are deleted. The
// directory stays open for the object's life, and every removal goes through that open
// directory by the entry's exact name, so renaming the directory or putting a link or another
// directory at its path meanwhile changes nothing. Windows holds it without delete sharing, and
// removes without any Win32 path rewriting: a name ending in a dot or a blank names that entry.
class DirectoryScan {
 public:
  virtual ~DirectoryScan() = default;

  // Opens `dir` (native; empty means the current directory). Returns null when it cannot be
  // opened; *error then receives 0 when the directory does not exist (a missing path, or a path
  // through a missing directory), else the OS error number (access refused, not a directory, I/O
  // error, ...).
  static std::unique_ptr<DirectoryScan> Open(const NativeString& dir, int* error);

  // Fetches the next entry whose name `wanted` accepts into *entry, and reads its type, times and
  // identity (POSIX: one fstatat without following links). Entries the filter refuses cost no
  // further system call; "." and ".." are handed to the filter like any other name; entries that
  // vanish before they can be read are skipped. Returns false at the end of the directory or when
  // the enumeration fails; ReadError tells which.
  virtual bool Next(const NameFilter& wanted, DirEntry* entry) = 0;

  // The OS error number that ended the enumeration early, or 0 when it reached the end.
  virtual int ReadError() const = 0;

  // The result of Remove when the directory has no entry of the name any more: the scanned file
  // is gone (ENOENT, ERROR_FILE_NOT_FOUND).
  static constexpr int kEntryGone = 2;
  // The result of Remove when the name is there but now names another file: another identity,
  // another last-write time, or a directory or another kind of entry in the file's place. The
  // scanned file is gone from that name all the same, so a report shows it as error kEntryGone
  // (see ErrorNumber); the run must still tell it apart, since only a gone name of a file with
  // several names may pass without a line. Negative, so that it is never an OS error number.
  static constexpr int kEntryReplaced = -2;

  // Returns the OS error number a result of Remove stands for in a message: kEntryReplaced as
  // kEntryGone, every other result as it is.
  static constexpr int ErrorNumber(int result) {
    return result == kEntryReplaced ? kEntryGone : result;
  }

  // The result of OpenSubdirectory for a directory on another file system than this one (POSIX:
  // another device, or the root of a mount, bind mounts included, where the kernel tells).
  static constexpr int kOtherFileSystem = -3;
  // The result of OpenSubdirectory for an entry that turns out to lead elsewhere than the entry
  // itself when opened (under Wine, a symbolic link of the host, which Wine opens as its target
  // and enumerates as a directory): it is passed over like any link.
  static constexpr int kNotEntered = -4;

  // Opens the subdirectory `name` (terminated, an entry of this directory) relative to this open
  // directory, never by path, without following a link in its place (POSIX: openat with
  // O_DIRECTORY | O_NOFOLLOW; Windows: NtOpenFile with this directory as root and
  // FILE_OPEN_REPARSE_POINT), if it is still the directory with `identity` the enumeration saw.
  // Returns the open directory, or null with *error set to: the OS error number of a failed open
  // (a link or a file put in its place: ENOTDIR or ELOOP on Linux), kEntryGone when the name now
  // names another directory, kOtherFileSystem or kNotEntered (see above).
  virtual std::unique_ptr<DirectoryScan> OpenSubdirectory(const NativeChar* name,
                                                          const FileIdentity& identity,
                                                          int* error) const = 0;

  // The result of RemoveSubdirectory for a directory that is not empty (ENOTEMPTY or EEXIST,
  // ERROR_DIR_NOT_EMPTY): something was written into it meanwhile.
  static constexpr int kNotEmpty = -5;

  // Removes the empty subdirectory `name` (terminated, an entry of this directory) if it is still
  // the directory with `identity`, never a link or reparse point in its place. Returns 0;
  // kEntryGone when the name is missing or now names something else (nothing is removed then);
  // kNotEmpty; or the OS error number of a failed removal.
  virtual int RemoveSubdirectory(const NativeChar* name, const FileIdentity& identity) const = 0;

  // Removes the entry `name` (terminated, an entry of this directory) if it is still the file the
  // scan saw: the same identity and last-write time. A symbolic link is removed itself, never its
  // target; on POSIX a link that leads to a directory at this moment is not removed (EISDIR).
  // Returns 0; kEntryGone when the name is missing; kEntryReplaced when it now names another file
  // (nothing is removed then); or the OS error number of a failed removal.
  virtual int Remove(const NativeChar* name, const FileIdentity& identity,
                     FileTime lastWriteTime) const = 0;

  // Reads the free space of the file system that holds the directory, through the open
  // directory: the bytes an unprivileged user may still write (POSIX fstatvfs f_bavail *
  // f_frsize; Windows the available allocation units of FileFsSizeInformation) into *available
  // and the file system's size into *total. Returns 0, or the OS error number (both left alone).
  virtual int ReadFreeSpace(std::uint64_t* available, std::uint64_t* total) const = 0;

  // Reads the number of names of the file the entry `name` (terminated) names now into *links.
  // Returns 0, or the OS error number (*links left alone).
  virtual int ReadLinkCount(const NativeChar* name, std::uint32_t* links) const = 0;
};

// Folds the case of a native name for wildcard matching: upper case on Windows, where names
// compare without case, by the file system's own table (RtlUpcaseUnicodeChar, one UTF-16 unit at
// a time); on POSIX, where names compare exactly, `name` itself. Returns a view of
// `name` or of *buffer, which holds the folded copy; it stays valid while both are unchanged.
NativeStringView FoldNameCase(NativeStringView name, NativeString* buffer);

// Writes into *key the form of `name` under which exclude names compare with found names (*key
// keeps its storage from call to call). Windows: FoldNameCase's, every letter folded as the file
// system folds names (a-umlaut and A-umlaut are one name; sharp s stays sharp s). POSIX: only the
// ASCII letters a-z become A-Z, every other byte stays. Never fails.
void FoldExcludeName(NativeStringView name, NativeString* key);

}  // namespace kestrove::platform
