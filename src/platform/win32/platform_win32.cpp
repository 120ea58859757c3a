// The platform interface on Windows, on plain Win32 calls.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/platform.h"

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

FileTime ToFileTime(const FILETIME& ft) {
  return (static_cast<FileTime>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

std::string LocaleText(LCTYPE type, const std::string& fallback) {
  wchar_t buffer[256];
  const int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buffer, 256);
  if (n <= 1) return fallback;
  return FromNative(NativeStringView(buffer, static_cast<size_t>(n - 1)));
}

// Translates a Windows date or time picture into the formatter's letters: M is the month, m the
// minute, H and h the hour, tt the AM/PM marker; quoted text stays quoted.
std::string TranslatePicture(const std::string& picture) {
  std::string out;
  for (size_t i = 0; i < picture.size();) {
    const char c = picture[i];
    size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    switch (c) {
      case 'M': out.append(run, 'm'); break;
      case 'm': out.append(run, 'n'); break;
      case 'H':
      case 'h': out.append(run, 'h'); break;
      case 'd': out.append(run, 'd'); break;
      case 'y': out.append(run == 1 ? 2 : run, 'y'); break;
      case 's': out.append(run, 's'); break;
      case 't': out += "ampm"; break;
      case 'g': break;  // era: not shown
      case '\'': {
        const size_t end = picture.find('\'', i + 1);
        const std::string text =
            picture.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
        out += '"' + text + '"';
        i = end == std::string::npos ? picture.size() : end + 1;
        continue;
      }
      default:
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
          out += '"' + std::string(run, c) + '"';
        } else {
          out.append(run, c);
        }
    }
    i += run;
  }
  return out;
}

// Replaces each occurrence of the separator outside quotes by the separator letter.
std::string UseSeparatorLetter(const std::string& format, const std::string& sep, char letter) {
  if (sep.size() != 1) return format;
  std::string out;
  char quote = 0;
  for (char c : format) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == sep[0]) {
      c = letter;
    }
    out += c;
  }
  return out;
}

FormatSettings ReadFormatSettings() {
  FormatSettings s;
  s.DateSeparator = LocaleText(LOCALE_SDATE, s.DateSeparator);
  s.TimeSeparator = LocaleText(LOCALE_STIME, s.TimeSeparator);
  s.ShortDateFormat = UseSeparatorLetter(
      TranslatePicture(LocaleText(LOCALE_SSHORTDATE, "M/d/yyyy")), s.DateSeparator, '/');
  s.LongDateFormat = TranslatePicture(LocaleText(LOCALE_SLONGDATE, "dddd, MMMM d, yyyy"));
  s.LongTimeFormat = UseSeparatorLetter(
      TranslatePicture(LocaleText(LOCALE_STIMEFORMAT, "h:mm:ss tt")), s.TimeSeparator, ':');
  s.ShortTimeFormat = UseSeparatorLetter(TranslatePicture(LocaleText(LOCALE_SSHORTTIME, "h:mm tt")),
                                         s.TimeSeparator, ':');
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

struct StdoutState {
  bool console;
  StdoutState() {
    _setmode(_fileno(stdout), _O_BINARY);
    DWORD mode = 0;
    HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
    console = h != INVALID_HANDLE_VALUE && GetFileType(h) == FILE_TYPE_CHAR &&
              GetConsoleMode(h, &mode) != 0;
    if (!console) {
      static char buffer[1 << 16];
      std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    }
  }
};

StdoutState& Stdout() {
  static StdoutState state;
  return state;
}

class Win32DirectoryScan final : public DirectoryScan {
 public:
  Win32DirectoryScan(HANDLE find, const WIN32_FIND_DATAW& first, NameFilter filter, HANDLE dir)
      : find_(find), data_(first), filter_(std::move(filter)), dir_(dir) {}
  ~Win32DirectoryScan() override {
    FindClose(find_);
    if (dir_ != INVALID_HANDLE_VALUE) CloseHandle(dir_);
  }

  bool Next(DirEntry* entry) override {
    for (;;) {
      if (pending_) {
        pending_ = false;
      } else if (!FindNextFileW(find_, &data_)) {
        return false;
      }
      const NativeStringView name(data_.cFileName);
      if (filter_ && !filter_(name)) continue;
      entry->Name.assign(name);
      entry->Attributes = data_.dwFileAttributes;
      entry->CreationTime = ToFileTime(data_.ftCreationTime);
      entry->LastWriteTime = ToFileTime(data_.ftLastWriteTime);
      entry->LastAccessTime = ToFileTime(data_.ftLastAccessTime);
      return true;
    }
  }

  int Remove(const NativeChar*, const NativeString& fullPath) const override {
    if (DeleteFileW(fullPath.c_str())) return 0;
    return static_cast<int>(GetLastError());
  }

 private:
  HANDLE find_;
  WIN32_FIND_DATAW data_;
  NameFilter filter_;
  // Held without delete sharing, so the directory cannot be moved or removed while its files
  // are deleted by their full paths; INVALID_HANDLE_VALUE when it could not be opened.
  HANDLE dir_;
  bool pending_ = true;  // data_ holds the first entry, not yet handed out
};

NativeString Widen(const std::string& text) {
  return ToNative(text);
}

}  // namespace

DateTimeParts LocalNow() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  return FromSystemTime(st);
}

DateTimeParts FileTimeToLocal(FileTime time) {
  FILETIME utc;
  utc.dwLowDateTime = static_cast<DWORD>(time & 0xffffffffu);
  utc.dwHighDateTime = static_cast<DWORD>(time >> 32);
  FILETIME local{};
  SYSTEMTIME st{};
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &st)) {
    st = SYSTEMTIME{1601, 1, 1, 1, 0, 0, 0, 0};
  }
  return FromSystemTime(st);
}

const FormatSettings& UserFormatSettings() {
  static const FormatSettings settings = ReadFormatSettings();
  return settings;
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

NativeString ToNative(std::string_view text) {
  if (text.empty()) return NativeString();
  const int n =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  NativeString out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string FromNative(NativeStringView text) {
  if (text.empty()) return std::string();
  const int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}

void WriteStdout(std::string_view text) {
  StdoutState& state = Stdout();
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (state.console) std::fflush(stdout);
}

void FlushStdout() {
  std::fflush(stdout);
}

bool StdoutIsConsole() {
  return Stdout().console;
}

void EndProcess(int code) {
  std::fflush(stdout);
  std::exit(code);
}

int AppendToFile(const NativeString& name, std::string_view data) {
  HANDLE h = CreateFileW(name.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return kCannotOpenFile;
  int result = 0;
  while (!data.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(data.size() > 0x40000000 ? 0x40000000 : data.size());
    if (!WriteFile(h, data.data(), chunk, &written, nullptr)) {
      result = static_cast<int>(GetLastError());
      break;
    }
    data.remove_prefix(written);
  }
  CloseHandle(h);
  return result;
}

int RemoveFile(const NativeString& path) {
  return DeleteFileW(path.c_str()) ? 0 : static_cast<int>(GetLastError());
}

bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(Widen(path).c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return false;
  FindClose(h);
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  // The entry must have a last-write time that a DOS date can hold: 1980 to 2107.
  FILETIME local;
  WORD dosDate = 0;
  WORD dosTime = 0;
  return FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) &&
         FileTimeToDosDateTime(&local, &dosDate, &dosTime);
}

bool DirExists(const std::string& path, int* error) {
  const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    if (error) *error = static_cast<int>(GetLastError());
    return false;
  }
  if (error) *error = 0;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool GetFileIdentity(const std::string& path, FileIdentity* out) {
  HANDLE h =
      CreateFileW(Widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  if (!ok) return false;
  out->Volume = info.dwVolumeSerialNumber;
  out->Index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

bool ReadWholeFile(const std::string& path, std::string* out) {
  out->clear();
  HANDLE h = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  char buffer[1 << 14];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(h, buffer, sizeof buffer, &n, nullptr)) {
      CloseHandle(h);
      out->clear();
      return false;
    }
    if (n == 0) break;
    out->append(buffer, n);
  }
  CloseHandle(h);
  return true;
}

std::unique_ptr<DirectoryScan> DirectoryScan::Open(const NativeString& dir,
                                                   const NativeString& pattern, NameFilter filter,
                                                   int* error) {
  WIN32_FIND_DATAW data;
  const NativeString search = dir + pattern;
  // Basic info skips the 8.3 short name, which is never used; large fetches cut the round trips
  // through big directories.
  HANDLE h = FindFirstFileExW(search.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                              nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) {
    if (error) *error = static_cast<int>(GetLastError());
    return nullptr;
  }
  if (error) *error = 0;
  HANDLE held = CreateFileW(dir.empty() ? L"." : dir.c_str(), FILE_LIST_DIRECTORY,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  return std::make_unique<Win32DirectoryScan>(h, data, std::move(filter), held);
}

NativeString FoldNameCase(NativeStringView name) {
  NativeString out(name);
  if (!out.empty()) CharUpperBuffW(out.data(), static_cast<DWORD>(out.size()));
  return out;
}

}  // namespace kestrove::platform
