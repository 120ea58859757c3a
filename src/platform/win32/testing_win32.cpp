// Test helpers on Windows.
#include "platform/win32/win32.h"

#include <map>
#include <memory>
#include <utility>

// <windows.h> maps CopyFile to CopyFileA or CopyFileW; the helper of that name is ours.
#ifdef CopyFile
#undef CopyFile
#endif

#include "platform/testing.h"

namespace kestrove::platform::testing {
namespace {

using win32::UniqueHandle;

// Quotes one argument for Kestrove's command-line rule (SplitCommandLine): an argument that is
// empty or holds a blank or a tab goes between double quotes, every other one stays as it is.
// A double quote inside an argument has no form under that rule; *ok turns false then.
std::wstring QuoteArgument(const std::wstring& arg, bool* ok) {
  // A double quote only clears *ok; the argument is still returned, so the caller decides whether
  // to go on with it.
  if (arg.find(L'"') != std::wstring::npos) *ok = false;
  // For example, abc stays abc, while a b becomes "a b" and an empty argument becomes "".
  if (!arg.empty() && arg.find_first_of(L" \t") == std::wstring::npos) return arg;
  return L"\"" + arg + L"\"";
}

}  // namespace

FileTime FileTimeNow() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  // Joins the two 32-bit halves of FILETIME into one 64-bit count of 100-nanosecond intervals;
  // SetLastWriteTime splits it back the same way.
  return (static_cast<FileTime>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

NativeString MakeScratchDirectory(const NativeString& parent) {
  wchar_t temp[MAX_PATH + 1];
  // GetTempPathW runs only when no parent is given; it returns the length without the terminator,
  // or 0 on failure.
  const DWORD n = parent.empty() ? GetTempPathW(MAX_PATH + 1, temp) : 0;
  if (parent.empty() && n == 0) return NativeString();
  NativeString base = parent.empty() ? NativeString(temp, n) : parent;
  if (base.back() != L'\\') base += L'\\';
  // Up to 1000 names are tried, so a clash moves on to the next number: with process 4120, tick
  // 500 and attempt 2 the name is kestrove-test-4120-502. On success the path comes back with a
  // trailing backslash; if every attempt fails, for instance because the parent is missing, the
  // result is empty.
  for (unsigned attempt = 0; attempt < 1000; ++attempt) {
    NativeString dir = base + L"kestrove-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                       std::to_wstring(GetTickCount() + attempt);
    if (CreateDirectoryW(dir.c_str(), nullptr)) return dir + L"\\";
  }
  return NativeString();
}

bool RemoveTree(const NativeString& dir) {
  if (dir.empty()) return false;
  NativeString base = dir;
  if (base.back() != L'\\') base += L'\\';
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW((base + L"*").c_str(), &data);
  bool ok = true;
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const NativeString name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      const NativeString path = base + name;
      // Reparse points such as junctions are not descended into, so the walk never leaves the
      // tree; they are removed as entries in the else branch.
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
          !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        // The recursive call comes first in the && so it runs even after an earlier failure; one
        // failure makes the result false without stopping the walk.
        ok = RemoveTree(path) && ok;
      } else {
        // Clearing read-only lets DeleteFileW succeed; RemoveDirectoryW then handles directory
        // reparse points, which DeleteFileW refuses.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ok = (DeleteFileW(path.c_str()) || RemoveDirectoryW(path.c_str())) && ok;
      }
    } while (FindNextFileW(h, &data));
    FindClose(h);
  }
  // The directory itself is removed only after its contents, and it fails if anything inside was
  // left behind.
  return RemoveDirectoryW(dir.c_str()) && ok;
}

bool WriteTextFile(const NativeString& path, const std::string& content) {
  // CREATE_ALWAYS creates the file or truncates it, and the bytes are written exactly as given.
  UniqueHandle h(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return false;
  DWORD written = 0;
  const bool ok =
      WriteFile(h.get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
      written == content.size();
  // The result of reset(), which closes the handle, is folded into the return value, so a failed
  // close also reports false.
  return h.reset() && ok;
}

// Not supported on Windows; the result is always false.
bool SetLastWriteTimeBeyondFileTimes(const NativeString&) {
  return false;
}

bool SetLastWriteTimeSeconds(const NativeString&, std::int64_t) {
  return false;
}

// Windows has no watch and no FIFO: the stubs hold nothing, and their destructors (which release
// a descriptor on POSIX) have nothing to release.
OpenWatch::OpenWatch(const NativeString&) {}
OpenWatch::~OpenWatch() {}
bool OpenWatch::Opened() {
  return false;
}

PipedProcess::PipedProcess(const NativeString&, const std::vector<std::string>&,
                           const NativeString&, const std::vector<std::string>&) {}
PipedProcess::~PipedProcess() = default;
bool PipedProcess::ReadLine(std::string*) {
  return false;
}
int PipedProcess::Kill() {
  // No process is ever started, so the stored exit code is returned unchanged.
  return exitCode_;
}
std::string PipedProcess::ReadRest() {
  // Moves out whatever pending_ holds, leaving it moved-from.
  return std::move(pending_);
}

FifoReader::FifoReader(const NativeString&) {}
FifoReader::~FifoReader() {}

bool MakeFifo(const NativeString&) {
  return false;
}

bool MakeSocket(const NativeString&) {
  return false;
}

int RemoveFile(const NativeString& path) {
  // Returns 0 on success, otherwise the Win32 error code from GetLastError.
  return DeleteFileW(path.c_str()) ? 0 : static_cast<int>(GetLastError());
}

bool RenameFile(const NativeString& from, const NativeString& to) {
  // MOVEFILE_REPLACE_EXISTING lets the rename overwrite an existing target, which fails without
  // that flag.
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

std::string ReadTextFile(const NativeString& path) {
  // Sharing read and write lets a file that is still open elsewhere for writing be read. A missing
  // file gives an empty string, the same as an empty file.
  const UniqueHandle h(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return std::string();
  std::string out;
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(h.get(), buffer, sizeof buffer, &n, nullptr) && n > 0) out.append(buffer, n);
  return out;
}

// Creates one level only, so the parent must already exist.
bool MakeDirectory(const NativeString& path) {
  return CreateDirectoryW(path.c_str(), nullptr);
}

bool SetLastWriteTime(const NativeString& path, FileTime time) {
  // FILE_FLAG_BACKUP_SEMANTICS lets directories be opened as well as files, and
  // FILE_WRITE_ATTRIBUTES is the only access SetFileTime needs.
  UniqueHandle h(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h) return false;
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(time & 0xffffffffu);
  ft.dwHighDateTime = static_cast<DWORD>(time >> 32);
  // Null creation and access times leave those two times unchanged.
  const bool ok = SetFileTime(h.get(), nullptr, nullptr, &ft) != 0;
  return h.reset() && ok;
}

bool PathExists(const NativeString& path) {
  // Any failure to read the attributes counts as absent.
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool SetReadOnly(const NativeString& path, bool readOnly) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  // Only the read-only bit changes; every other attribute is written back as read.
  const DWORD wanted = readOnly ? (attributes | FILE_ATTRIBUTE_READONLY)
                                : (attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  return SetFileAttributesW(path.c_str(), wanted) != 0;
}

bool SetOwner(const NativeString&, unsigned, unsigned) {
  return false;
}

bool MakeSymlink(const NativeString&, const NativeString&) {
  return false;
}

bool MakeHardLink(const NativeString& target, const NativeString& link) {
  // CreateHardLinkW takes the new link first, then the existing target.
  return CreateHardLinkW(link.c_str(), target.c_str(), nullptr) != 0;
}

NativeString CurrentDirectory() {
  // Called with size 0, GetCurrentDirectoryW returns the length including the terminator; the
  // second call returns it without. For C:\work, n is 8 and written is 7, and the resize drops the
  // terminator before the backslash is appended.
  const DWORD n = GetCurrentDirectoryW(0, nullptr);
  NativeString dir(n, L'\0');
  const DWORD written = GetCurrentDirectoryW(n, dir.data());
  dir.resize(written);
  if (!dir.empty() && dir.back() != L'\\') dir += L'\\';
  return dir;
}

bool ChangeDirectory(const NativeString& dir) {
  return SetCurrentDirectoryW(dir.c_str()) != 0;
}

struct HeldFile::Held {
  // Owns the open handle; held_ stays null when the open fails.
  UniqueHandle Handle;
};

HeldFile::HeldFile(const NativeString& path) {
  // FILE_SHARE_DELETE is not granted, so deleting or renaming the file fails while it is held.
  UniqueHandle h(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (h) held_ = std::make_unique<Held>(Held{std::move(h)});
}

// Defined here, where Held is complete, because std::unique_ptr can only destroy a complete type.
HeldFile::~HeldFile() = default;

namespace {

// Starts `program` with the complete command line `commandLine`; see RunProcess.
ProcessResult StartProcess(const NativeString& program, std::wstring commandLine,
                           const NativeString& workDir, const std::vector<std::string>& extraEnv) {
  ProcessResult result;
  // The pipe handles are created inheritable so the child can receive the write end.
  SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readHandle = nullptr;
  HANDLE writeHandle = nullptr;
  if (!CreatePipe(&readHandle, &writeHandle, &sa, 0)) return result;
  const UniqueHandle readEnd(readHandle);
  UniqueHandle writeEnd(writeHandle);
  // The read end is then made non-inheritable, so the child gets only the write end.
  SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);

  // The environment block: the current one with the extra entries replacing or adding names.
  std::map<std::wstring, std::wstring> env;
  wchar_t* block = GetEnvironmentStringsW();
  for (const wchar_t* p = block; *p; p += wcslen(p) + 1) {
    const std::wstring entry = p;
    // The search starts at 1 because Windows keeps entries such as =C:=C:\dir whose names begin
    // with '='.
    const size_t eq = entry.find(L'=', 1);
    if (eq == std::wstring::npos) continue;
    env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  FreeEnvironmentStringsW(block);
  for (const std::string& entry : extraEnv) {
    const std::wstring wide = ToNative(entry);
    const size_t eq = wide.find(L'=');
    // Extra entries without '=' are ignored, and a later entry with the same name wins.
    if (eq != std::wstring::npos) env[wide.substr(0, eq)] = wide.substr(eq + 1);
  }
  std::wstring envBlock;
  for (const auto& [name, value] : env) {
    envBlock += name;
    envBlock += L'=';
    envBlock += value;
    envBlock += L'\0';
  }
  // The block ends with a second terminator, which marks the end of the list.
  envBlock += L'\0';

  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  // Standard input is the parent's; stdout and stderr share the pipe, so Output holds both
  // interleaved.
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = writeEnd.get();
  si.hStdError = writeEnd.get();
  PROCESS_INFORMATION pi{};
  // commandLine is a mutable copy because CreateProcessW may write into its buffer. An empty
  // workDir leaves the child in the parent's current directory.
  const BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                      CREATE_UNICODE_ENVIRONMENT, envBlock.data(),
                                      workDir.empty() ? nullptr : workDir.c_str(), &si, &pi);
  // Our copy of the write end is closed at once, so that the read below ends with the child.
  writeEnd.reset();
  // When the start fails, the result is returned as default-constructed, with empty Output.
  if (!started) return result;
  const UniqueHandle process(pi.hProcess);
  const UniqueHandle thread(pi.hThread);
  char buffer[4096];
  DWORD n = 0;
  // Reading continues until every holder of the write end has closed it, which includes any
  // grandchildren that inherited it.
  while (ReadFile(readEnd.get(), buffer, sizeof buffer, &n, nullptr) && n > 0) {
    result.Output.append(buffer, n);
  }
  // Waiting only after the pipe is drained keeps a child with a full pipe from blocking forever.
  WaitForSingleObject(process.get(), INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  result.ExitCode = static_cast<int>(code);
  return result;
}

}  // namespace

ProcessResult RunProcess(const NativeString& program, const std::vector<std::string>& args,
                         const NativeString& workDir, const std::vector<std::string>& extraEnv) {
  bool ok = true;
  std::wstring commandLine = QuoteArgument(program, &ok);
  for (const std::string& arg : args) commandLine += L" " + QuoteArgument(ToNative(arg), &ok);
  if (!ok) {
    // Nothing is started, and ExitCode keeps its default value.
    ProcessResult refused;
    refused.Output =
        "RunProcess: an argument holds a double quote, which the command line cannot pass; "
        "nothing was started";
    return refused;
  }
  return StartProcess(program, std::move(commandLine), workDir, extraEnv);
}

ProcessResult RunProcessRaw(const NativeString& program, const NativeString& commandLineTail,
                            const NativeString& workDir, const std::vector<std::string>& extraEnv) {
  bool ok = true;
  // Only the program name is quoted; the tail is appended exactly as given, and the quote check on
  // the name is not acted on.
  return StartProcess(program, QuoteArgument(program, &ok) + L" " + commandLineTail, workDir,
                      extraEnv);
}

ProcessResult RunProcessWithCommandLine(const NativeString& program,
                                        const NativeString& commandLine,
                                        const NativeString& workDir,
                                        const std::vector<std::string>& extraEnv) {
  // The caller's commandLine must already contain the program token itself.
  return StartProcess(program, commandLine, workDir, extraEnv);
}

int RunWithoutIoUring(const std::function<int()>& body) {
  // Windows has no io_uring, so body simply runs and its result is returned.
  return body();
}

int OpenHandleCount() {
  DWORD count = 0;
  // Returns -1 when the count cannot be read.
  return GetProcessHandleCount(GetCurrentProcess(), &count) ? static_cast<int>(count) : -1;
}

bool IsPrivileged() {
  return false;
}

bool MountPrivately(const NativeString&, const NativeString&) {
  return false;
}

bool UnmountPrivately(const NativeString&) {
  return false;
}

NativeString FromHostPath(const std::string& path) {
  // Wine maps the host's root directory to drive Z:.
  NativeString result = L"Z:" + ToNative(path);
  for (wchar_t& c : result) {
    if (c == L'/') c = L'\\';
  }
  return result;
}

bool CopyFile(const NativeString& from, const NativeString& to) {
  // FALSE lets the copy overwrite an existing destination.
  return ::CopyFileW(from.c_str(), to.c_str(), FALSE) != 0;
}

}  // namespace kestrove::platform::testing
