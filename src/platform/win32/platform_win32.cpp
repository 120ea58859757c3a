// The platform interface on Windows, on plain Win32 calls.
#include "platform/win32/win32.h"

#include <winternl.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <vector>

#include "platform/internal.h"
#include "platform/platform.h"

// The file system's upper-case table, one UTF-16 unit at a time (CharUpperBuffW folds by the same
// table: sharp s stays sharp s). ntdll exports it, and MinGW's libntdll.a with it, but only the
// driver kit's headers declare it.
extern "C" NTSYSAPI WCHAR NTAPI RtlUpcaseUnicodeChar(WCHAR character);

namespace kestrove::platform {
namespace {

DateTimeParts FromSystemTime(const SYSTEMTIME& st) {
  DateTimeParts p;
  p.Year = st.wYear;
  p.Month = st.wMonth;
  p.Day = st.wDay;
  p.Hour = st.wHour;
  p.Minute = st.wMinute;
  p.Second = st.wSecond;
  p.Millisecond = st.wMilliseconds;
  p.DayOfWeek = st.wDayOfWeek;
  return p;
}

// Converts UTF-16 to the code page `codePage`. For the ANSI code page, characters it cannot hold
// become '?', never a best-fit letter that would name another file.
std::string ToCodePage(UINT codePage, NativeStringView text) {
  if (text.empty()) return std::string();
  const DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const char* fallback = codePage == CP_UTF8 ? nullptr : "?";
  const int size = static_cast<int>(text.size());
  const int n =
      WideCharToMultiByte(codePage, flags, text.data(), size, nullptr, 0, fallback, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(codePage, flags, text.data(), size, out.data(), n, fallback, nullptr);
  return out;
}

FileTime ToFileTime(const FILETIME& ft) {
  return (static_cast<FileTime>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

std::string LocaleText(LCTYPE type, const std::string& fallback) {
  wchar_t buffer[256];
  const int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buffer, 256);
  if (n <= 1) return fallback;
  return FromNative(NativeStringView(buffer, static_cast<size_t>(n - 1)));
}

}  // namespace

FormatSettings internal::ReadFormatSettings() {
  const FormatSettings defaults;
  LocalePictures pictures;
  pictures.Kind = LocalePictures::Notation::Windows;
  pictures.ShortDate = LocaleText(LOCALE_SSHORTDATE, "M/d/yyyy");
  pictures.LongDate = LocaleText(LOCALE_SLONGDATE, "dddd, MMMM d, yyyy");
  pictures.LongTime = LocaleText(LOCALE_STIMEFORMAT, "h:mm:ss tt");
  pictures.ShortTime = LocaleText(LOCALE_SSHORTTIME, "h:mm tt");
  pictures.DateSeparator = LocaleText(LOCALE_SDATE, defaults.DateSeparator);
  pictures.TimeSeparator = LocaleText(LOCALE_STIME, defaults.TimeSeparator);
  FormatSettings s = TranslateLocalePictures(pictures);
  s.TimeAMString = LocaleText(LOCALE_S1159, s.TimeAMString);
  s.TimePMString = LocaleText(LOCALE_S2359, s.TimePMString);
  for (int i = 0; i < 12; ++i) {
    s.ShortMonthNames[i] = LocaleText(LOCALE_SABBREVMONTHNAME1 + i, s.ShortMonthNames[i]);
    s.LongMonthNames[i] = LocaleText(LOCALE_SMONTHNAME1 + i, s.LongMonthNames[i]);
  }
  // Windows numbers the day names from Monday; ours start on Sunday.
  for (int i = 0; i < 7; ++i) {
    const int win = (i + 6) % 7;
    s.ShortDayNames[i] = LocaleText(LOCALE_SABBREVDAYNAME1 + win, s.ShortDayNames[i]);
    s.LongDayNames[i] = LocaleText(LOCALE_SDAYNAME1 + win, s.LongDayNames[i]);
  }
  const std::string decimal = LocaleText(LOCALE_SDECIMAL, ".");
  if (decimal.size() == 1) s.DecimalSeparator = decimal[0];
  const std::string thousands = LocaleText(LOCALE_STHOUSAND, ",");
  s.ThousandSeparator = thousands.size() == 1 ? thousands[0] : ',';
  return s;
}

bool internal::SetUpStdout() {
  // In text mode the C runtime would turn the "\r\n" we write into "\r\r\n".
  _setmode(_fileno(stdout), _O_BINARY);
  DWORD mode = 0;
  HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
  return h != INVALID_HANDLE_VALUE && GetFileType(h) == FILE_TYPE_CHAR &&
         GetConsoleMode(h, &mode) != 0;
}

namespace {

using win32::UniqueHandle;

// The ntdll entry points the removal needs. ntdll is mapped into every process, so they are
// looked up there once instead of being imported.
struct NtApi {
  using NtOpenFileFn = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK,
                                        ULONG, ULONG);
  using RtlNtStatusToDosErrorFn = ULONG(NTAPI*)(NTSTATUS);
  NtOpenFileFn OpenFile = nullptr;
  RtlNtStatusToDosErrorFn StatusToDosError = nullptr;
  // Whether the process runs under Wine, whose ntdll alone exports wine_get_version.
  bool Wine = false;

  NtApi() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll) return;
    Wine = GetProcAddress(ntdll, "wine_get_version") != nullptr;
    // Through void(*)(), the one function pointer type that converts to any other without a
    // warning about incompatible function types.
    using AnyFn = void (*)();
    OpenFile = reinterpret_cast<NtOpenFileFn>(
        reinterpret_cast<AnyFn>(GetProcAddress(ntdll, "NtOpenFile")));
    StatusToDosError = reinterpret_cast<RtlNtStatusToDosErrorFn>(
        reinterpret_cast<AnyFn>(GetProcAddress(ntdll, "RtlNtStatusToDosError")));
  }
};

const NtApi& Nt() {
  static const NtApi api;
  return api;
}

FileTime ToFileTime(const LARGE_INTEGER& time) {
  return static_cast<FileTime>(time.QuadPart);
}

// The directory path in the form that CreateFileW takes without any length limit and without
// rewriting: made absolute and canonical first (a "\\?\" path takes ".." and "/" literally), then
// "\\?\" (or "\\?\UNC\" for a share) put in front. A path that already is a "\\?\" or "\\.\" path
// is taken as it is. Empty when the full path has a name ending in a blank or a dot (see below).
NativeString LongDirectoryPath(const NativeString& dir) {
  if (dir.rfind(L"\\\\?\\", 0) == 0) return dir;
  // Resolved as a directory, with a separator at the end, whatever form the caller has: so the
  // existence check and the scan, which adds one, resolve "C:\logs " alike.
  NativeString given = dir.empty() ? NativeString(L".") : dir;
  if (given.back() != L'\\' && given.back() != L'/') given += L'\\';
  NativeString full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n =
        GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return dir.empty() ? NativeString(L".") : dir;
    if (n < full.size()) {
      full.resize(n);
      break;
    }
    full.resize(n);
  }
  if (full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0) return full;
  // Win32 path rules drop a trailing blank or dot of a name, but not everywhere alike (Wine keeps
  // them where Windows strips them), so "C:\logs " could pass one check and open another
  // directory. A full path that still has a component ending so cannot name one directory
  // reliably, and is not used at all.
  for (size_t start = 0; start <= full.size();) {
    size_t end = full.find(L'\\', start);
    if (end == NativeString::npos) end = full.size();
    const NativeStringView part(full.data() + start, end - start);
    if (!part.empty() && part != L"." && part != L".." &&
        (part.back() == L' ' || part.back() == L'.')) {
      return NativeString();
    }
    start = end + 1;
  }
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// The path of an open file or directory from the root of its volume (\logs\a.log), or empty
// when the system cannot tell.
NativeString HandlePath(HANDLE h) {
  // FILE_NAME_INFO is a DWORD length followed by the name: room for the longest path there is.
  std::vector<DWORD> buffer((sizeof(DWORD) + 32768 * sizeof(wchar_t)) / sizeof(DWORD) + 1);
  if (!GetFileInformationByHandleEx(h, FileNameInfo, buffer.data(),
                                    static_cast<DWORD>(buffer.size() * sizeof(DWORD)))) {
    return NativeString();
  }
  const auto* info = reinterpret_cast<const FILE_NAME_INFO*>(buffer.data());
  return NativeString(info->FileName, info->FileNameLength / sizeof(wchar_t));
}

// Whether `reported`, the path Wine gives for a file opened as the entry `name` of the directory
// whose path it gives as `directory` (with a trailing separator), is that very entry. Wine opens
// a symbolic link of the host as its target, so the opened file may lie anywhere. The directory
// part must match exactly: a blank or a dot that Wine keeps in a directory's name tells a sibling
// ("C:\d \", "C:\d.\") from the directory itself. The name may lack only trailing dots and blanks
// of the entry's name, which Wine drops from the last component of what it reports.
bool IsEntryPath(NativeStringView reported, NativeStringView directory, NativeStringView name) {
  if (reported.size() < directory.size() || reported.substr(0, directory.size()) != directory)
    return false;
  const NativeStringView shown = reported.substr(directory.size());
  if (shown.empty() || shown.find(L'\\') != NativeStringView::npos) return false;
  if (shown.size() > name.size() || name.substr(0, shown.size()) != shown) return false;
  for (const wchar_t c : name.substr(shown.size())) {
    if (c != L'.' && c != L' ') return false;
  }
  return true;
}

class Win32DirectoryScan final : public DirectoryScan {
 public:
  // `path` is the directory's own path from its volume's root; only needed under Wine.
  Win32DirectoryScan(UniqueHandle dir, DWORD volume, const NativeString& path)
      : dir_(std::move(dir)), volume_(volume), path_(path) {
    if (!path_.empty() && path_.back() != L'\\') path_ += L'\\';
  }

  bool Next(const NameFilter& wanted, DirEntry* entry) override {
    for (;;) {
      if (!pending_ && !Fetch()) return false;
      const auto* record = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(
          reinterpret_cast<const char*>(buffer_.get()) + offset_);
      if (record->NextEntryOffset == 0) {
        pending_ = false;
      } else {
        offset_ += record->NextEntryOffset;
      }
      const NativeStringView name(record->FileName, record->FileNameLength / sizeof(wchar_t));
      if (!wanted(name)) continue;
      entry->Name.assign(name);
      // A volume label is not a file; a name holding a separator comes from a foreign file
      // system and cannot name an entry of this directory alone.
      entry->Listable =
          (record->FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | kAttributeVolumeLabel)) == 0 &&
          name.find_first_of(L"\\/") == NativeStringView::npos;
      entry->CreationTime = ToFileTime(record->CreationTime);
      entry->LastWriteTime = ToFileTime(record->LastWriteTime);
      entry->LastAccessTime = ToFileTime(record->LastAccessTime);
      entry->Size = static_cast<std::uint64_t>(record->EndOfFile.QuadPart);
      entry->AllocatedSize = static_cast<std::uint64_t>(record->AllocationSize.QuadPart);
      entry->LinkCount = 0;
      entry->Identity.Volume = volume_;
      entry->Identity.Index = static_cast<std::uint64_t>(record->FileId.QuadPart);
      // A junction, a symbolic link or a mount point to a folder is a reparse point: never
      // entered.
      entry->Directory = (record->FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                         (record->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
                         name != L"." && name != L"..";
      return true;
    }
  }

  int ReadError() const override { return readError_; }

  std::unique_ptr<DirectoryScan> OpenSubdirectory(const NativeChar* name,
                                                  const FileIdentity& identity,
                                                  int* error) const override {
    const NtApi& nt = Nt();
    if (!nt.OpenFile || !nt.StatusToDosError) {
      *error = ERROR_PROC_NOT_FOUND;
      return nullptr;
    }
    const size_t bytes = std::wcslen(name) * sizeof(wchar_t);
    if (bytes > 0xfffe) {
      *error = ERROR_FILENAME_EXCED_RANGE;
      return nullptr;
    }
    // The exact entry name relative to the held directory, as for a removal; a reparse point put
    // in the folder's place is opened itself, so it shows its own identity and attributes. Held
    // without delete sharing, like the working directory.
    HANDLE opened = nullptr;
    const NTSTATUS result = OpenEntry(
        {name, bytes / sizeof(wchar_t)}, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
        FILE_SHARE_READ | FILE_SHARE_WRITE,
        FILE_OPEN_REPARSE_POINT | FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT |
            FILE_OPEN_FOR_BACKUP_INTENT,
        &opened);
    if (result < 0) {
      *error = static_cast<int>(nt.StatusToDosError(result));
      return nullptr;
    }
    UniqueHandle sub(opened);
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(sub.get(), &info)) {
      *error = static_cast<int>(GetLastError());
      return nullptr;
    }
    const FileIdentity found{
        info.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    if (!(found == identity) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      *error = kEntryGone;
      return nullptr;
    }
    NativeString path;
    if (nt.Wine) {
      // Wine enumerates a symbolic link of the host to a folder as a folder and opens it as its
      // target: the folder opened must be the entry itself, in this very directory.
      path = HandlePath(sub.get());
      while (!path.empty() && path.back() == L'\\') path.pop_back();
      if (!IsEntryPath(path, path_, name)) {
        *error = kNotEntered;
        return nullptr;
      }
    }
    *error = 0;
    return std::make_unique<Win32DirectoryScan>(std::move(sub), info.dwVolumeSerialNumber, path);
  }

  int RemoveSubdirectory(const NativeChar* name, const FileIdentity& identity) const override {
    const NtApi& nt = Nt();
    if (!nt.OpenFile || !nt.StatusToDosError) return ERROR_PROC_NOT_FOUND;
    const size_t bytes = std::wcslen(name) * sizeof(wchar_t);
    if (bytes > 0xfffe) return ERROR_FILENAME_EXCED_RANGE;
    HANDLE opened = nullptr;
    // The folder itself, never what a reparse point in its place leads to.
    const NTSTATUS result =
        OpenEntry({name, bytes / sizeof(wchar_t)}, DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  FILE_OPEN_REPARSE_POINT | FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT |
                      FILE_OPEN_FOR_BACKUP_INTENT,
                  &opened);
    if (result < 0) {
      const auto error = static_cast<int>(nt.StatusToDosError(result));
      return error == ERROR_DIRECTORY ? kEntryGone : error;
    }
    const UniqueHandle folder(opened);
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(folder.get(), &info)) return static_cast<int>(GetLastError());
    const FileIdentity found{
        info.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    if (!(found == identity) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
      return kEntryGone;
    if (nt.Wine) {
      NativeString path = HandlePath(folder.get());
      while (!path.empty() && path.back() == L'\\') path.pop_back();
      if (!IsEntryPath(path, path_, name)) return ERROR_NOT_SUPPORTED;
    }
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (!SetFileInformationByHandle(folder.get(), FileDispositionInfo, &disposition,
                                    sizeof disposition)) {
      const DWORD error = GetLastError();
      return error == ERROR_DIR_NOT_EMPTY ? kNotEmpty : static_cast<int>(error);
    }
    return 0;
  }

  int Remove(const NativeChar* name, const FileIdentity& identity,
             FileTime lastWriteTime) const override {
    const NtApi& nt = Nt();
    if (!nt.OpenFile || !nt.StatusToDosError) return ERROR_PROC_NOT_FOUND;
    const size_t bytes = std::wcslen(name) * sizeof(wchar_t);
    if (bytes > 0xfffe) return ERROR_FILENAME_EXCED_RANGE;
    // The exact entry name relative to the held directory: no Win32 path rules apply, so a
    // trailing dot or blank stays part of the name, and the directory's path plays no part.
    HANDLE opened = nullptr;
    // A reparse point (a symbolic link) is opened itself, never its target.
    const NTSTATUS result = OpenEntry(
        {name, bytes / sizeof(wchar_t)}, DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        FILE_OPEN_REPARSE_POINT | FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT, &opened);
    if (result < 0) {
      // A directory that took the name is another file, not this one to remove.
      if (result == kStatusFileIsADirectory) return kEntryReplaced;
      return static_cast<int>(nt.StatusToDosError(result));
    }
    const UniqueHandle file(opened);
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file.get(), &info)) return static_cast<int>(GetLastError());
    const FileIdentity found{
        info.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    if (!(found == identity) || ToFileTime(info.ftLastWriteTime) != lastWriteTime) {
      return kEntryReplaced;
    }
    // Wine opens a symbolic link of the host as its target, FILE_OPEN_REPARSE_POINT or not, and
    // the delete disposition would then remove the target, wherever it is. So under Wine the
    // opened file must be the entry itself: in this very directory, under its name.
    if (nt.Wine && !IsEntryItself(file.get(), name)) return ERROR_NOT_SUPPORTED;
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (!SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition,
                                    sizeof disposition)) {
      return static_cast<int>(GetLastError());
    }
    return 0;
  }

  int ReadFreeSpace(std::uint64_t* available, std::uint64_t* total) const override {
    const NtApi& nt = Nt();
    if (!nt.StatusToDosError) return ERROR_PROC_NOT_FOUND;
    FILE_FS_SIZE_INFORMATION info{};
    IO_STATUS_BLOCK status{};
    const NTSTATUS result = NtQueryVolumeInformationFile(dir_.get(), &status, &info, sizeof info,
                                                         FileFsSizeInformation);
    if (result < 0) return static_cast<int>(nt.StatusToDosError(result));
    // What GetDiskFreeSpaceExW reports: allocation units, each of so many sectors of so many
    // bytes.
    const std::uint64_t unit =
        static_cast<std::uint64_t>(info.SectorsPerAllocationUnit) * info.BytesPerSector;
    *available = static_cast<std::uint64_t>(info.AvailableAllocationUnits.QuadPart) * unit;
    *total = static_cast<std::uint64_t>(info.TotalAllocationUnits.QuadPart) * unit;
    return 0;
  }

  int ReadLinkCount(const NativeChar* name, std::uint32_t* links) const override {
    const NtApi& nt = Nt();
    if (!nt.OpenFile || !nt.StatusToDosError) return ERROR_PROC_NOT_FOUND;
    const size_t bytes = std::wcslen(name) * sizeof(wchar_t);
    if (bytes > 0xfffe) return ERROR_FILENAME_EXCED_RANGE;
    // The entry itself, relative to the held directory, as Remove opens it.
    HANDLE opened = nullptr;
    const NTSTATUS result =
        OpenEntry({name, bytes / sizeof(wchar_t)}, FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, &opened);
    if (result < 0) return static_cast<int>(nt.StatusToDosError(result));
    const UniqueHandle file(opened);
    FILE_STANDARD_INFO info{};
    if (!GetFileInformationByHandleEx(file.get(), FileStandardInfo, &info, sizeof info)) {
      return static_cast<int>(GetLastError());
    }
    *links = info.NumberOfLinks;
    return 0;
  }

 private:
  static constexpr DWORD kAttributeVolumeLabel = 0x8;
  static constexpr NTSTATUS kStatusFileIsADirectory = static_cast<NTSTATUS>(0xC00000BA);
  static constexpr NTSTATUS kStatusObjectNameNotFound = static_cast<NTSTATUS>(0xC0000034);
  static constexpr DWORD kBufferBytes = 64 * 1024;

  // Opens the entry `name` of this directory by its exact text, relative to the held directory:
  // no Win32 path rules apply, so a trailing dot or blank stays part of the name, and the
  // directory's path plays no part. `name` must fit a UNICODE_STRING (at most 0xfffe bytes), and
  // ntdll's NtOpenFile must be there. Returns NtOpenFile's status; on success *opened receives
  // the handle, which the caller owns.
  NTSTATUS OpenEntry(NativeStringView name, ACCESS_MASK access, ULONG share, ULONG options,
                     HANDLE* opened) const {
    UNICODE_STRING objectName;
    objectName.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    objectName.MaximumLength = objectName.Length;
    objectName.Buffer = const_cast<PWSTR>(name.data());
    OBJECT_ATTRIBUTES attributes{};
    attributes.Length = sizeof attributes;
    attributes.RootDirectory = dir_.get();
    attributes.ObjectName = &objectName;
    IO_STATUS_BLOCK status{};
    *opened = nullptr;
    return Nt().OpenFile(opened, access, &attributes, &status, share, options);
  }

  // Under Wine: whether `file`, opened as the entry `name` of this directory, is that entry itself
  // and not the target of a host symbolic link, which Wine opens instead of the link. The path
  // Wine reports must be the entry's (IsEntryPath). Where it shows the name without its trailing
  // dots or blanks, the shorter name must not be the same file: a link "keep.log." to "keep.log"
  // is reported as "keep.log", like a file of its own named "keep.log." would be. Returns false
  // too when that cannot be told.
  bool IsEntryItself(HANDLE file, const NativeChar* name) const {
    const NativeString reported = HandlePath(file);
    if (!IsEntryPath(reported, path_, name)) return false;
    const NativeStringView shown = NativeStringView(reported).substr(path_.size());
    if (shown.size() == std::wcslen(name)) return true;
    HANDLE opened = nullptr;
    const NTSTATUS result =
        OpenEntry(shown, FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, &opened);
    if (result == kStatusObjectNameNotFound) return true;
    if (result < 0) return false;
    const UniqueHandle shorter(opened);
    BY_HANDLE_FILE_INFORMATION entryInfo;
    BY_HANDLE_FILE_INFORMATION shorterInfo;
    if (!GetFileInformationByHandle(file, &entryInfo) ||
        !GetFileInformationByHandle(shorter.get(), &shorterInfo)) {
      return false;
    }
    return entryInfo.dwVolumeSerialNumber != shorterInfo.dwVolumeSerialNumber ||
           entryInfo.nFileIndexHigh != shorterInfo.nFileIndexHigh ||
           entryInfo.nFileIndexLow != shorterInfo.nFileIndexLow;
  }

  // Reads the next batch of records into the buffer. Returns false at the end of the directory
  // or when the read fails, and records the error in the latter case.
  bool Fetch() {
    if (done_) return false;
    if (!buffer_) buffer_ = std::make_unique<std::uint64_t[]>(kBufferBytes / sizeof(std::uint64_t));
    const FILE_INFO_BY_HANDLE_CLASS infoClass =
        started_ ? FileIdBothDirectoryInfo : FileIdBothDirectoryRestartInfo;
    if (!GetFileInformationByHandleEx(dir_.get(), infoClass, buffer_.get(), kBufferBytes)) {
      const DWORD error = GetLastError();
      done_ = true;
      // A directory without entries at all (a root has no "." or "..") ends the first read
      // with "not found".
      if (error != ERROR_NO_MORE_FILES && (started_ || error != ERROR_FILE_NOT_FOUND)) {
        readError_ = static_cast<int>(error);
      }
      return false;
    }
    started_ = true;
    pending_ = true;
    offset_ = 0;
    return true;
  }

  UniqueHandle dir_;
  std::uint64_t volume_;
  // Under Wine: the directory's path as Wine reports it, with a trailing separator.
  NativeString path_;
  // Records of FILE_ID_BOTH_DIR_INFO, which need 8-byte alignment; allocated on first use.
  std::unique_ptr<std::uint64_t[]> buffer_;
  size_t offset_ = 0;     // byte offset of the next record not yet handed out
  bool pending_ = false;  // the buffer holds records not yet handed out
  bool started_ = false;  // the first read (which restarts the enumeration) is done
  bool done_ = false;
  int readError_ = 0;
};

NativeString Widen(const std::string& text) {
  return ToNative(text);
}

// Writes `name` upper-cased by the file system's table into *out: patterns and exclude names
// fold alike, so a name that NTFS holds as the same is the same to both. ASCII, by far the most
// of every name, is folded without a call into ntdll: that part of the table is the plain one.
void UpcaseName(NativeStringView name, NativeString* out) {
  out->resize(name.size());
  std::transform(name.begin(), name.end(), out->begin(), [](wchar_t c) {
    if (c < 0x80) return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
    return static_cast<wchar_t>(RtlUpcaseUnicodeChar(c));
  });
}

}  // namespace

DateTimeParts LocalNow() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  return FromSystemTime(st);
}

ClockReading internal::ReadClock() {
  FILETIME utc{};
  GetSystemTimeAsFileTime(&utc);
  ClockReading reading;
  reading.Utc = ToFileTime(utc);
  // The bias the system applies now; should it fail, the offset stays 0 (UTC), which still
  // converts every time of the run alike.
  FILETIME local{};
  if (FileTimeToLocalFileTime(&utc, &local)) {
    reading.UtcOffset =
        static_cast<std::int64_t>(ToFileTime(local)) - static_cast<std::int64_t>(reading.Utc);
  }
  return reading;
}

DateTimeParts FileTimeToLocal(FileTime time) {
  // The latest time a SYSTEMTIME holds: 30827-12-31 23:59:59.9999999. A later time saturates
  // there, so a file from the far future stays in the future (a negative age, kept) instead of
  // failing the conversion and looking as old as 1601.
  constexpr FileTime kLatest = 0x7fff35f4f06c7fffULL;
  // The local time before 1601 that a time within the UTC offset of 0 gives, as an unsigned
  // file time, wraps around to here or above; it stays 1601.
  constexpr FileTime kWrapped = 0x8000000000000000ULL;
  const auto toFiletime = [](FileTime t) {
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(t & 0xffffffffu);
    ft.dwHighDateTime = static_cast<DWORD>(t >> 32);
    return ft;
  };
  FileTime local = kLatest;
  if (time <= kLatest) {
    const FILETIME utc = toFiletime(time);
    FILETIME converted{};
    // Should the offset not apply, the UTC time is still nearer than any fixed date.
    local = FileTimeToLocalFileTime(&utc, &converted) ? ToFileTime(converted) : time;
    if (local >= kWrapped) {
      local = 0;
    } else if (local > kLatest) {
      local = kLatest;
    }
  }
  const FILETIME ft = toFiletime(local);
  SYSTEMTIME st{};
  if (!FileTimeToSystemTime(&ft, &st)) st = SYSTEMTIME{1601, 1, 1, 1, 0, 0, 0, 0};
  return FromSystemTime(st);
}

std::string ProgramPath(const char*) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::string();
    if (n < buffer.size()) return FromNative(NativeStringView(buffer.data(), n));
    buffer.resize(buffer.size() * 2);
  }
}

ProgramArguments CommandLineArguments(int, char**) {
  // The C runtime's split takes \" for a quote, so a directory ending in a backslash and quoted
  // for its blanks would swallow the arguments after it; the simple rule keeps them apart.
  const SplitLine split = SplitCommandLine(GetCommandLineW());
  ProgramArguments arguments;
  for (size_t i = 1; i < split.Arguments.size(); ++i) {
    arguments.Arguments.push_back(FromNative(split.Arguments[i]));
  }
  arguments.Fault = split.Fault;
  arguments.FaultText = FromNative(split.FaultText);
  return arguments;
}

NativeString ToNative(std::string_view text) {
  if (text.empty()) return NativeString();
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  NativeString out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string FromNative(NativeStringView text) {
  return ToCodePage(CP_UTF8, text);
}

std::string_view OutputBytes(std::string_view text, std::string* storage) {
  const bool ascii = std::all_of(text.begin(), text.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii || GetACP() == CP_UTF8) return text;
  // No ANSI code page holds a character beyond the BMP, and one such character must give one '?',
  // not two: each surrogate pair becomes a '?' before the conversion.
  NativeString wide = ToNative(text);
  size_t kept = 0;
  for (size_t i = 0; i < wide.size(); ++i) {
    const wchar_t c = wide[i];
    if (c >= 0xd800 && c <= 0xdbff && i + 1 < wide.size() && wide[i + 1] >= 0xdc00 &&
        wide[i + 1] <= 0xdfff) {
      wide[kept++] = L'?';
      ++i;
    } else {
      wide[kept++] = c;
    }
  }
  wide.resize(kept);
  *storage = ToCodePage(CP_ACP, wide);
  return *storage;
}

internal::ConsoleWrite internal::WriteConsoleText(std::string_view text) {
  const NativeString wide = ToNative(text);
  HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
  for (size_t done = 0; done < wide.size();) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(wide.size() - done, 8192));
    if (!WriteConsoleW(h, wide.data() + done, chunk, &written, nullptr) || written == 0) {
      // Nothing taken: the bytes may still go another way. Part of the text taken: the rest is
      // lost, a failed write.
      return done == 0 ? ConsoleWrite::kNotTaken : ConsoleWrite::kFailed;
    }
    done += written;
  }
  return ConsoleWrite::kWritten;
}

void StartProcess() {}

int AppendToFile(const NativeString& name, std::string_view text) {
  std::string storage;
  std::string_view data = OutputBytes(text, &storage);
  UniqueHandle h(CreateFileW(name.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return kCannotOpenFile;
  // Only a file on disk is a log file: a pipe, a console or a device is refused.
  if (GetFileType(h.get()) != FILE_TYPE_DISK) return kCannotOpenFile;
  while (!data.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(data.size() > 0x40000000 ? 0x40000000 : data.size());
    if (!WriteFile(h.get(), data.data(), chunk, &written, nullptr)) {
      return static_cast<int>(GetLastError());
    }
    data.remove_prefix(written);
  }
  // Closing is the last step of the write: a failure there may lose what was written.
  return h.reset() ? 0 : static_cast<int>(GetLastError());
}

bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool DirExists(const std::string& path, int* error) {
  const NativeString resolved = LongDirectoryPath(Widen(path));
  const DWORD attributes =
      resolved.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(resolved.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    if (error) *error = resolved.empty() ? ERROR_INVALID_NAME : static_cast<int>(GetLastError());
    return false;
  }
  if (error) *error = 0;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool EntryExists(const std::string& path) {
  if (path.empty()) return false;
  if (GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD error = GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

namespace {

// The identity of what `path` opens as with `flags`.
bool IdentityOfPath(const std::string& path, DWORD flags, FileIdentity* out) {
  const UniqueHandle h(CreateFileW(Widen(path).c_str(), 0,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, flags, nullptr));
  if (!h) return false;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(h.get(), &info) == 0) return false;
  out->Volume = info.dwVolumeSerialNumber;
  out->Index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

}  // namespace

bool GetFileIdentity(const std::string& path, FileIdentity* out) {
  return IdentityOfPath(path, FILE_FLAG_BACKUP_SEMANTICS, out);
}

bool GetEntryIdentity(const std::string& path, FileIdentity* out) {
  return IdentityOfPath(path, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, out);
}

ReadFileResult ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string* out,
                               int* error) {
  out->clear();
  *error = 0;
  const UniqueHandle h(CreateFileW(Widen(path).c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) {
    *error = static_cast<int>(GetLastError());
    // A directory cannot be opened as a file at all; it is not a file rather than unreadable.
    const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      *error = 0;
      return ReadFileResult::kNotRegular;
    }
    return ReadFileResult::kUnreadable;
  }
  // Pipes, consoles and devices are not configuration files.
  if (GetFileType(h.get()) != FILE_TYPE_DISK) return ReadFileResult::kNotRegular;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(h.get(), &size)) {
    *error = static_cast<int>(GetLastError());
    return ReadFileResult::kUnreadable;
  }
  if (static_cast<std::uint64_t>(size.QuadPart) > maxBytes) return ReadFileResult::kTooLarge;
  char buffer[1 << 14];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(h.get(), buffer, sizeof buffer, &n, nullptr)) {
      *error = static_cast<int>(GetLastError());
      out->clear();
      return ReadFileResult::kUnreadable;
    }
    if (n == 0) break;
    if (out->size() + n > maxBytes) {
      out->clear();
      return ReadFileResult::kTooLarge;
    }
    out->append(buffer, n);
  }
  return ReadFileResult::kRead;
}

std::string FromAnsiCodePage(std::string_view text) {
  if (text.empty()) return std::string();
  const int n =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  NativeString wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return FromNative(wide);
}

std::unique_ptr<DirectoryScan> DirectoryScan::Open(const NativeString& dir, int* error) {
  // Held without delete sharing: the directory cannot be moved or removed while the run holds
  // it, and every removal goes through this handle.
  const NativeString resolved = LongDirectoryPath(dir);
  if (resolved.empty()) {
    *error = ERROR_INVALID_NAME;
    return nullptr;
  }
  UniqueHandle h(CreateFileW(resolved.c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h) {
    const DWORD e = GetLastError();
    *error = e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? 0 : static_cast<int>(e);
    return nullptr;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h.get(), &info)) {
    *error = static_cast<int>(GetLastError());
    return nullptr;
  }
  // Backup semantics open files too; a file is not a directory to scan.
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    *error = ERROR_DIRECTORY;
    return nullptr;
  }
  NativeString path;
  if (Nt().Wine) {
    path = HandlePath(h.get());
    if (path.empty()) {
      *error = static_cast<int>(GetLastError());
      return nullptr;
    }
  }
  *error = 0;
  return std::make_unique<Win32DirectoryScan>(std::move(h), info.dwVolumeSerialNumber, path);
}

NativeStringView FoldNameCase(NativeStringView name, NativeString* buffer) {
  UpcaseName(name, buffer);
  return *buffer;
}

void FoldExcludeName(NativeStringView name, NativeString* key) {
  UpcaseName(name, key);
}

}  // namespace kestrove::platform
