// The platform interface on POSIX systems (Linux first).
#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/posix/scan.h"
#include "platform/posix/uring.h"

#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <limits.h>
#include <locale.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kestrove::platform {
namespace {

constexpr std::int64_t kTicksPerSecond = 10000000;

DateTimeParts FromTm(const struct tm& tm, int millisecond) {
  DateTimeParts p;
  p.Year = tm.tm_year + 1900;
  p.Month = tm.tm_mon + 1;
  p.Day = tm.tm_mday;
  p.Hour = tm.tm_hour;
  p.Minute = tm.tm_min;
  p.Second = tm.tm_sec;
  p.Millisecond = millisecond;
  p.DayOfWeek = tm.tm_wday;
  return p;
}

// The UTC offset in force now, in seconds. It is read once per process: every file time of a run
// is converted with the same offset, and a run converts each time several times.
long CurrentUtcOffset() {
  static const long offset = [] {
    time_t now = time(nullptr);
    struct tm tm {};
    localtime_r(&now, &tm);
    return tm.tm_gmtoff;
  }();
  return offset;
}

}  // namespace

FormatSettings internal::ReadFormatSettings() {
  locale_t loc = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) return FormatSettings();

  LocalePictures pictures;
  pictures.Kind = LocalePictures::Notation::Strftime;
  pictures.ShortDate = nl_langinfo_l(D_FMT, loc);
  pictures.LongTime = nl_langinfo_l(T_FMT, loc);
  pictures.TimeAmPm = nl_langinfo_l(T_FMT_AMPM, loc);
  FormatSettings s = TranslateLocalePictures(pictures);
  const char* am = nl_langinfo_l(AM_STR, loc);
  const char* pm = nl_langinfo_l(PM_STR, loc);
  if (am && *am) s.TimeAMString = am;
  if (pm && *pm) s.TimePMString = pm;
  for (int i = 0; i < 12; ++i) {
    s.ShortMonthNames[i] = nl_langinfo_l(static_cast<nl_item>(ABMON_1 + i), loc);
    s.LongMonthNames[i] = nl_langinfo_l(static_cast<nl_item>(MON_1 + i), loc);
  }
  for (int i = 0; i < 7; ++i) {
    s.ShortDayNames[i] = nl_langinfo_l(static_cast<nl_item>(ABDAY_1 + i), loc);
    s.LongDayNames[i] = nl_langinfo_l(static_cast<nl_item>(DAY_1 + i), loc);
  }
  const char* decimal = nl_langinfo_l(RADIXCHAR, loc);
  if (decimal && std::strlen(decimal) == 1) s.DecimalSeparator = decimal[0];
  const char* thousands = nl_langinfo_l(THOUSEP, loc);
  s.ThousandSeparator = (thousands && std::strlen(thousands) == 1) ? thousands[0] : ',';
  freelocale(loc);
  return s;
}

bool internal::SetUpStdout() {
  return isatty(STDOUT_FILENO) == 1;
}

namespace {

// A file time from a POSIX time; see FileTimeFromUnix.
FileTime ToFileTime(const struct timespec& ts) {
  return FileTimeFromUnix(static_cast<std::int64_t>(ts.tv_sec),
                          static_cast<std::int64_t>(ts.tv_nsec));
}

FileIdentity IdentityOf(const struct stat& st) {
  FileIdentity id;
  id.Volume = static_cast<std::uint64_t>(st.st_dev);
  id.Index = static_cast<std::uint64_t>(st.st_ino);
  return id;
}

class PosixDirectoryScan final : public DirectoryScan {
 public:
  // `device` is the device the directory lies on.
  PosixDirectoryScan(DIR* dir, dev_t device, std::unique_ptr<posix::UringCalls> calls)
      : dir_(dir), device_(device), calls_(std::move(calls)) {}
  ~PosixDirectoryScan() override {
    // Calls still in flight in the ring name entries relative to the directory: they end first.
    ring_.reset();
    closedir(dir_);
  }

  bool Next(const NameFilter& wanted, DirEntry* entry) override {
    for (;;) {
      if (next_ == aheadCount_ && !ReadAhead(wanted)) return false;
      const Ahead& found = ahead_[next_++];
      if (found.error != 0) {
        // An entry removed since readdir named it is simply gone; any other failure means the
        // directory cannot be read as a whole, and the run must say so.
        if (found.error != ENOENT && readError_ == 0) readError_ = found.error;
        continue;
      }
      bool listable = S_ISREG(found.mode);
      if (S_ISLNK(found.mode)) {
        const int linkError = LinkTarget(found.name.c_str(), &listable);
        if (linkError != 0) {
          // Where the link leads cannot be told: it might be a directory, so it is not listed,
          // and the run must say that it could not examine it.
          if (readError_ == 0) readError_ = linkError;
          continue;
        }
      }
      entry->Name.assign(found.name);
      entry->Listable = listable;
      entry->CreationTime = found.creationTime;
      entry->LastWriteTime = found.lastWriteTime;
      entry->LastAccessTime = found.lastAccessTime;
      entry->Size = found.size;
      entry->AllocatedSize = found.allocated;
      entry->LinkCount = found.links;
      entry->Identity = found.identity;
      entry->Directory = S_ISDIR(found.mode) && found.name != "." && found.name != "..";
      return true;
    }
  }

  int ReadError() const override { return readError_; }

  // Decides whether the symbolic link `name` is listed: not when it leads to a directory, as the
  // Windows build never lists an entry with the directory attribute (removing a link /lib to
  // usr/lib would cut off a whole tree); a link to anything else, a dangling link and a loop of
  // links are listed, each to be removed itself. Sets *listable and returns 0, or returns the
  // error number when the target cannot be examined (access refused on its way, I/O error).
  int LinkTarget(const char* name, bool* listable) const {
    struct stat target {};
    if (fstatat(dirfd(dir_), name, &target, 0) == 0) {
      *listable = !S_ISDIR(target.st_mode);
      return 0;
    }
    if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) {
      *listable = true;
      return 0;
    }
    return errno;
  }

  std::unique_ptr<DirectoryScan> OpenSubdirectory(const NativeChar* name,
                                                  const FileIdentity& identity,
                                                  int* error) const override {
    // Never by path and never through a link: a link put in the directory's place fails here
    // (ENOTDIR or ELOOP), whatever it leads to.
    const int fd = openat(dirfd(dir_), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      *error = errno;
      return nullptr;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
      *error = errno;
      close(fd);
      return nullptr;
    }
    // The directory opened must be the one the enumeration saw: a directory swapped in between
    // is another tree.
    if (!(IdentityOf(st) == identity)) {
      close(fd);
      *error = kEntryGone;
      return nullptr;
    }
    if (st.st_dev != device_ || IsMountRoot(fd)) {
      close(fd);
      *error = kOtherFileSystem;
      return nullptr;
    }
    DIR* d = fdopendir(fd);
    if (!d) {
      *error = errno;
      close(fd);
      return nullptr;
    }
    *error = 0;
    return std::make_unique<PosixDirectoryScan>(d, st.st_dev,
                                                std::make_unique<posix::UringCalls>());
  }

  int RemoveSubdirectory(const NativeChar* name, const FileIdentity& identity) const override {
    struct stat st {};
    if (fstatat(dirfd(dir_), name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (!S_ISDIR(st.st_mode) || !(IdentityOf(st) == identity)) return kEntryGone;
    if (unlinkat(dirfd(dir_), name, AT_REMOVEDIR) == 0) return 0;
    return errno == ENOTEMPTY || errno == EEXIST ? kNotEmpty : errno;
  }

  int Remove(const NativeChar* name, const FileIdentity& identity,
             FileTime lastWriteTime) const override {
    // The name must still be the scanned file. What is left between this check and the unlink
    // is a window of two system calls, not the whole run.
    struct stat st {};
    if (fstatat(dirfd(dir_), name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (!(IdentityOf(st) == identity) || ToFileTime(st.st_mtim) != lastWriteTime ||
        !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) {
      return kEntryReplaced;
    }
    // A link stays the same link when its target changes: one that leads to a directory now (its
    // target replaced by a directory since the scan) is not removed, as no scan lists one; nor is
    // one whose target cannot be examined now.
    if (S_ISLNK(st.st_mode)) {
      bool toFileOrNowhere = false;
      const int linkError = LinkTarget(name, &toFileOrNowhere);
      if (linkError != 0) return linkError;
      if (!toFileOrNowhere) return EISDIR;
    }
    return unlinkat(dirfd(dir_), name, 0) == 0 ? 0 : errno;
  }

  int ReadFreeSpace(std::uint64_t* available, std::uint64_t* total) const override {
    struct statvfs fs {};
    if (fstatvfs(dirfd(dir_), &fs) != 0) return errno;
    *available = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
    *total = static_cast<std::uint64_t>(fs.f_blocks) * fs.f_frsize;
    return 0;
  }

  int ReadLinkCount(const NativeChar* name, std::uint32_t* links) const override {
    struct stat st {};
    if (fstatat(dirfd(dir_), name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    *links = static_cast<std::uint32_t>(st.st_nlink);
    return 0;
  }

 private:
  // An entry read ahead of Next: its name and what a stat of it without following links gave.
  struct Ahead {
    std::string name;
    int error = 0;  // the stat's error number, or 0
    mode_t mode = 0;
    FileIdentity identity;
    FileTime creationTime = 0;
    FileTime lastWriteTime = 0;
    FileTime lastAccessTime = 0;
    std::uint64_t size = 0;
    std::uint64_t allocated = 0;
    std::uint32_t links = 0;
  };

  // Reads the next group of at most kReadAheadGroup wanted names into ahead_ and stats them:
  // through the ring, a group in one wait instead of a system call per entry, where the kernel
  // allows; else one fstatat each. The entries of ahead_ are reused from group to group, names
  // and all. Returns false when the directory has no further wanted entry (at its end, or when
  // reading it failed).
  bool ReadAhead(const NameFilter& wanted) {
    aheadCount_ = 0;
    next_ = 0;
    while (!atEnd_ && aheadCount_ < kReadAheadGroup) {
      errno = 0;
      const struct dirent* d = readdir(dir_);
      if (!d) {
        // The end of the directory leaves errno at 0; it must not wipe out an error an entry
        // met before.
        if (errno != 0 && readError_ == 0) readError_ = errno;
        atEnd_ = true;
        break;
      }
      const std::string_view name(d->d_name);
      if (!wanted(name)) continue;
      if (aheadCount_ == ahead_.size()) ahead_.emplace_back();
      Ahead& a = ahead_[aheadCount_++];
      a.name.assign(name);
      a.error = 0;
    }
    if (aheadCount_ == 0) {
      ring_.reset();
      return false;
    }
    // A directory whose wanted entries all fit in its first group is stat'ed plainly: setting up
    // a ring and handing its calls to the kernel's workers costs more than it saves on a hundred
    // entries, as in each directory of a tree.
    const bool small = atEnd_ && !ring_;
    if (small || !StatAheadInRing()) {
      for (std::size_t i = 0; i < aheadCount_; ++i) StatPlain(&ahead_[i]);
    }
    // The ring serves the enumeration only; the removals need none of it.
    if (atEnd_) ring_.reset();
    return true;
  }

  // Stats `a` by one fstatat.
  void StatPlain(Ahead* a) const {
    struct stat st {};
    if (fstatat(dirfd(dir_), a->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      a->error = errno;
      return;
    }
    a->error = 0;
    a->mode = st.st_mode;
    a->identity = IdentityOf(st);
    a->creationTime = ToFileTime(st.st_ctim);
    a->lastWriteTime = ToFileTime(st.st_mtim);
    a->lastAccessTime = ToFileTime(st.st_atim);
    a->size = static_cast<std::uint64_t>(st.st_size);
    a->allocated = static_cast<std::uint64_t>(st.st_blocks) * 512;
    a->links = static_cast<std::uint32_t>(st.st_nlink);
  }

  // Stats the entries of ahead_ through the ring. Returns false, having filled in nothing that
  // counts, when there is no ring or the kernel refuses the calls.
  bool StatAheadInRing() {
    if (!Ring()) return false;
    bool refused = false;
    for (std::size_t i = 0; i < aheadCount_ && !refused; ++i) {
      refused = !ring_->QueueStatx(dirfd(dir_), ahead_[i].name.c_str());
    }
    std::size_t reported = 0;
    const int ran =
        refused ? 0 : ring_->Run([&](std::size_t i, int result, const struct statx& st) {
          ++reported;
          refused = refused || Unsupported(result);
          Ahead& a = ahead_[i];
          if (result < 0) {
            a.error = -result;
          } else if ((st.stx_mask & kScanFields) != kScanFields) {
            // The file system left out a field: the plain stat has them all.
            StatPlain(&a);
          } else {
            a.mode = st.stx_mode;
            a.identity = IdentityOf(st);
            a.creationTime = ToFileTime(st.stx_ctime);
            a.lastWriteTime = ToFileTime(st.stx_mtime);
            a.lastAccessTime = ToFileTime(st.stx_atime);
            a.size = st.stx_size;
            a.allocated = st.stx_blocks * 512;
            a.links = st.stx_nlink;
          }
        });
    refused = refused || reported != aheadCount_;
    if (ran != 0 || refused) {
      GiveUpRing();
      return false;
    }
    return true;
  }

  // The ring, made on first use; null once the kernel refused it.
  posix::Uring* Ring() {
    if (!ring_ && !ringRefused_) {
      ring_ = posix::Uring::Open(kReadAheadGroup, *calls_);
      ringRefused_ = !ring_;
    }
    return ring_.get();
  }

  // Whether the open directory `fd` is the root of a mount: a bind mount of the same file system
  // keeps the device, so only the kernel's attribute tells (Linux 5.8 on; older kernels leave it
  // out of stx_attributes_mask, and the device alone decides).
  static bool IsMountRoot(int fd) {
    struct statx stx {};
    if (statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_TYPE, &stx) != 0) return false;
    return (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
           (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  }

  static FileIdentity IdentityOf(const struct statx& st) {
    FileIdentity identity;
    identity.Volume = static_cast<std::uint64_t>(makedev(st.stx_dev_major, st.stx_dev_minor));
    identity.Index = st.stx_ino;
    return identity;
  }
  static FileTime ToFileTime(const struct statx_timestamp& t) {
    struct timespec ts {};
    ts.tv_sec = t.tv_sec;
    ts.tv_nsec = t.tv_nsec;
    return platform::ToFileTime(ts);
  }
  static FileIdentity IdentityOf(const struct stat& st) { return platform::IdentityOf(st); }
  static FileTime ToFileTime(const struct timespec& ts) { return platform::ToFileTime(ts); }

  // Whether a call's result says that the kernel does not offer it through io_uring.
  static bool Unsupported(int result) {
    return result == -EINVAL || result == -EOPNOTSUPP || result == -ENOSYS;
  }

  // The most entries read and stat'ed ahead of Next.
  static constexpr std::size_t kReadAheadGroup = 256;
  // The statx fields the scan reads.
  static constexpr unsigned kScanFields = STATX_TYPE | STATX_INO | STATX_MTIME | STATX_CTIME |
                                          STATX_ATIME | STATX_SIZE | STATX_BLOCKS | STATX_NLINK;

  void GiveUpRing() {
    ring_.reset();
    ringRefused_ = true;
  }

  DIR* dir_;
  dev_t device_;
  int readError_ = 0;
  // Entries read ahead: the first aheadCount_ of ahead_ are this group's, and next_ is the next
  // of them that Next hands out.
  std::vector<Ahead> ahead_;
  std::size_t aheadCount_ = 0;
  std::size_t next_ = 0;
  bool atEnd_ = false;
  // The calls through which the ring reaches the kernel; they outlive the ring.
  std::unique_ptr<posix::UringCalls> calls_;
  // The ring of the enumeration's grouped stats: made on first use, released at the end of the
  // directory; none once the kernel refused it.
  std::unique_ptr<posix::Uring> ring_;
  bool ringRefused_ = false;
};

}  // namespace

DateTimeParts LocalNow() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  // The logger asks for the time on every line; the calendar fields change once a second.
  static time_t lastSecond = -1;
  static struct tm lastTm {};
  if (ts.tv_sec != lastSecond) {
    localtime_r(&ts.tv_sec, &lastTm);
    lastSecond = ts.tv_sec;
  }
  return FromTm(lastTm, static_cast<int>(ts.tv_nsec / 1000000));
}

ClockReading internal::ReadClock() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tm {};
  localtime_r(&ts.tv_sec, &tm);
  ClockReading reading;
  reading.Utc = ToFileTime(ts);
  reading.UtcOffset = static_cast<std::int64_t>(tm.tm_gmtoff) * kTicksPerSecond;
  return reading;
}

DateTimeParts FileTimeToLocal(FileTime time) {
  return FileTimeToCalendar(time, static_cast<std::int64_t>(CurrentUtcOffset()) * kTicksPerSecond);
}

namespace {

// Argument 0 made absolute: as it is when it begins with "/", searched on PATH when it holds no
// "/", otherwise (or when the search finds nothing) joined to the current directory.
std::string ProgramPathFromArgument(const char* argv0) {
  std::string name = argv0;
  if (name[0] == '/') return name;
  char* cwd = getcwd(nullptr, 0);
  std::string current = cwd ? std::string(cwd) : std::string();
  std::free(cwd);
  if (!current.empty() && current.back() != '/') current += '/';
  if (name.find('/') == std::string::npos) {
    // A bare name was found on PATH by whoever started us; an empty entry is the current
    // directory, and a relative entry is relative to it.
    const char* path = std::getenv("PATH");
    const std::string entries = path ? path : "/bin:/usr/bin";
    size_t start = 0;
    for (;;) {
      const size_t stop = std::min(entries.find(':', start), entries.size());
      std::string dir = entries.substr(start, stop - start);
      if (dir.empty() || dir[0] != '/') dir.insert(0, current);
      if (!dir.empty() && dir.back() != '/') dir += '/';
      std::string candidate = dir + name;
      struct stat st {};
      if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
          access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
      if (stop == entries.size()) break;
      start = stop + 1;
    }
  }
  return current + name;
}

// `path` with every symbolic link and every "." and ".." resolved (realpath), so that a program
// started through a link finds its real directory, as /proc/self/exe gives it; `path` itself
// when it cannot be resolved.
std::string ResolvedPath(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return path;
  std::string result(resolved);
  std::free(resolved);
  return result;
}

}  // namespace

std::string ProgramPath(const char* argv0) {
  std::vector<char> buffer(PATH_MAX + 1);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) break;
    const auto length = static_cast<size_t>(n);
    if (length < buffer.size()) return std::string(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
  if (!argv0 || !*argv0) return std::string();
  return ResolvedPath(ProgramPathFromArgument(argv0));
}

ProgramArguments CommandLineArguments(int argc, char** argv) {
  ProgramArguments arguments;
  if (argc > 1 && argv) arguments.Arguments.assign(argv + 1, argv + argc);
  return arguments;
}

NativeString ToNative(std::string_view text) {
  return NativeString(text);
}
std::string FromNative(NativeStringView text) {
  return std::string(text);
}

int AppendToFile(const NativeString& name, std::string_view data) {
  // Only a regular file is written, and anything else is refused before it is opened: opening a
  // device has effects of its own (a watchdog is armed by it), and opening a FIFO may wait.
  struct stat before {};
  const bool existed = lstat(name.c_str(), &before) == 0;
  if (existed && !S_ISREG(before.st_mode)) return kCannotOpenFile;
  if (!existed && errno != ENOENT) return kCannotOpenFile;
  // Never through a symbolic link (a log in a directory others can write to could be made to
  // point anywhere), and never waiting on a FIFO that took the name meanwhile.
  const int fd =
      open(name.c_str(),
           O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0666);
  if (fd < 0) return kCannotOpenFile;
  // The opened file must be the one checked (or, for a new log, a regular file).
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      (existed && (st.st_dev != before.st_dev || st.st_ino != before.st_ino))) {
    close(fd);
    return kCannotOpenFile;
  }
  int result = 0;
  while (!data.empty()) {
    const ssize_t n = write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      result = errno;
      break;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  // Closing is the last step of the write: a file system may report only here that what was
  // written is lost (NFS, a quota).
  if (close(fd) != 0 && result == 0) result = errno;
  return result;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirExists(const std::string& path, int* error) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    if (error) *error = errno;
    return false;
  }
  if (error) *error = 0;
  return S_ISDIR(st.st_mode);
}

bool EntryExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && (lstat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR));
}

bool GetFileIdentity(const std::string& path, FileIdentity* out) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  *out = IdentityOf(st);
  return true;
}

bool GetEntryIdentity(const std::string& path, FileIdentity* out) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return false;
  *out = IdentityOf(st);
  return true;
}

ReadFileResult ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string* out,
                               int* error) {
  out->clear();
  *error = 0;
  // A device, FIFO or socket is refused before it is opened: opening a device has effects of its
  // own, and opening a FIFO wakes a writer waiting on it.
  struct stat before {};
  if (stat(path.c_str(), &before) != 0) {
    *error = errno;
    return ReadFileResult::kUnreadable;
  }
  if (!S_ISREG(before.st_mode)) return ReadFileResult::kNotRegular;
  // O_NONBLOCK: should a FIFO take the name meanwhile, opening it must not wait for a writer.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    *error = errno;
    return ReadFileResult::kUnreadable;
  }
  struct stat st {};
  ReadFileResult result = ReadFileResult::kRead;
  if (fstat(fd, &st) != 0) {
    *error = errno;
    result = ReadFileResult::kUnreadable;
  } else if (!S_ISREG(st.st_mode)) {
    result = ReadFileResult::kNotRegular;
  } else if (st.st_dev != before.st_dev || st.st_ino != before.st_ino) {
    // Another file took the name between the check and the open: what was checked is gone.
    *error = ENOENT;
    result = ReadFileResult::kUnreadable;
  } else if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    result = ReadFileResult::kTooLarge;
  }
  // The size read now is only a hint (the file may grow or shrink), but it spares the copies of
  // growing the text step by step.
  if (result == ReadFileResult::kRead) out->reserve(static_cast<std::size_t>(st.st_size));
  char buffer[1 << 14];
  while (result == ReadFileResult::kRead) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = errno;
      result = ReadFileResult::kUnreadable;
    } else if (out->size() + static_cast<std::size_t>(n) > maxBytes) {
      result = ReadFileResult::kTooLarge;
    } else {
      out->append(buffer, static_cast<std::size_t>(n));
    }
  }
  close(fd);
  if (result != ReadFileResult::kRead) out->clear();
  return result;
}

std::string FromAnsiCodePage(std::string_view text) {
  return std::string(text);
}

std::string_view OutputBytes(std::string_view text, std::string*) {
  return text;
}

internal::ConsoleWrite internal::WriteConsoleText(std::string_view) {
  return ConsoleWrite::kNotTaken;
}

void StartProcess() {
  // Both signals would end the process at a write, between a removal and its line; ignored, the
  // write fails with EPIPE or EFBIG and the run ends as after any failed write.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

std::unique_ptr<DirectoryScan> DirectoryScan::Open(const NativeString& dir, int* error) {
  return posix::OpenDirectoryScan(dir, std::make_unique<posix::UringCalls>(), error);
}

std::unique_ptr<DirectoryScan> posix::OpenDirectoryScan(const NativeString& dir,
                                                        std::unique_ptr<UringCalls> calls,
                                                        int* error) {
  const std::string path = dir.empty() ? std::string(".") : dir;
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    *error = errno == ENOENT ? 0 : errno;
    return nullptr;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    *error = errno;
    close(fd);
    return nullptr;
  }
  DIR* d = fdopendir(fd);
  if (!d) {
    *error = errno;
    close(fd);
    return nullptr;
  }
  *error = 0;
  return std::make_unique<PosixDirectoryScan>(d, st.st_dev, std::move(calls));
}

NativeStringView FoldNameCase(NativeStringView name, NativeString*) {
  return name;
}

void FoldExcludeName(NativeStringView name, NativeString* key) {
  key->assign(name);
  for (char& c : *key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

}  // namespace kestrove::platform
