// Path helpers: string functions under Windows rules or POSIX rules, and DirExists, the one helper
// that asks the file system.
//
// Windows rules: backslash separators, roots "C:" (a letter and a colon) and "\\server" (two
// backslashes and a server name). POSIX rules: "/" separates, a path is absolute when it begins
// with "/", and there are no drive or server roots. Every string function is pure, takes the rule
// set as its last argument, defaulting to the platform's own, and cannot fail.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace kestrove {

enum class PathStyle { kWindows, kPosix };

inline constexpr PathStyle kNativePathStyle =
    platform::kWindowsPaths ? PathStyle::kWindows : PathStyle::kPosix;

// Returns the root of `path`: "\\server" (without the share; the whole path when no separator
// follows the server) for a network path longer than two characters, "C:" for a drive path,
// else empty. POSIX paths have no root text: the result is always empty.
std::string PathRoot(std::string_view path, PathStyle style = kNativePathStyle);

// Removes the root (see PathRoot) from the front of *path.
void RemovePathRoot(std::string* path, PathStyle style = kNativePathStyle);

// Returns `path` with a separator appended, unless it is empty (stays empty) or already ends with
// a separator (unchanged).
template <class Char>
std::basic_string<Char> AddTrailingBackslash(std::basic_string_view<Char> path,
                                             PathStyle style = kNativePathStyle) {
  const Char separator = static_cast<Char>(style == PathStyle::kWindows ? '\\' : '/');
  std::basic_string<Char> result(path);
  if (!result.empty() && result.back() != separator) result += separator;
  return result;
}
inline std::string AddTrailingBackslash(const std::string& path,
                                        PathStyle style = kNativePathStyle) {
  return AddTrailingBackslash<char>(std::string_view(path), style);
}

// Returns the text after the last separator (Windows: backslash or colon); the whole path when
// there is none; empty when the path ends with one.
std::string LastPathComponent(std::string_view path, PathStyle style = kNativePathStyle);

// Returns everything up to and including the last separator (Windows: backslash or colon), or
// empty when there is none.
std::string DirectoryPart(std::string_view path, PathStyle style = kNativePathStyle);

// Returns whether `path` is relative: Windows, unless after its root it is non-empty and begins
// with a backslash ("C:file", "dir\file" and the empty path are relative); POSIX, unless it
// begins with "/".
bool IsRelativePath(std::string_view path, PathStyle style = kNativePathStyle);

// Returns `path` with the extension of its last component replaced by `extension` (which
// includes the dot); a last component without a dot gets it appended.
std::string ChangeFileExt(std::string_view path, std::string_view extension,
                          PathStyle style = kNativePathStyle);

// Returns `path` with each "/" turned into "\\" under Windows rules, where both separate (so
// "C:/logs" is absolute and "/logs" is the root of the current drive); unchanged under POSIX rules.
std::string WithSeparators(std::string_view path, PathStyle style = kNativePathStyle);

// Compares two file names of configuration files as the file systems of `style` tell names
// apart: byte by byte under POSIX rules; under Windows rules as CompareText does, with the ASCII
// letters a-z folded to A-Z. Returns -1, 0 or +1.
int CompareFileNames(std::string_view a, std::string_view b, PathStyle style = kNativePathStyle);

// Returns whether `path` names an existing directory; *error (if given) receives the OS error
// number when the query fails, else 0.
bool DirExists(const std::string& path, int* error = nullptr);

// Windows long-path form, as messages show long paths: a full path of 260 or more units gets the
// prefix "\\?\", a UNC path "\\server\share\..." becomes "\\?\UNC\server\share\...". Shorter
// paths, relative paths and paths that already carry a "\\?\" or "\\.\" prefix come back
// unchanged, and so does every POSIX path. Nothing is made canonical: the system is never handed
// the result ("\\?\" would take ".." literally).
template <class Char>
std::basic_string<Char> LongPathForm(std::basic_string_view<Char> path,
                                     PathStyle style = kNativePathStyle) {
  constexpr size_t kMaxPath = 260;
  auto is = [&](size_t i, char c) { return i < path.size() && path[i] == static_cast<Char>(c); };
  auto letter = [&](size_t i) {
    return i < path.size() &&
           ((path[i] >= 'A' && path[i] <= 'Z') || (path[i] >= 'a' && path[i] <= 'z'));
  };
  std::basic_string<Char> result(path);
  if (style == PathStyle::kPosix || path.size() < kMaxPath) return result;
  if (is(0, '\\') && is(1, '\\') && (is(2, '?') || is(2, '.')) && is(3, '\\')) return result;
  const Char prefix[] = {'\\', '\\', '?', '\\'};
  if (is(0, '\\') && is(1, '\\')) {
    const Char unc[] = {'\\', '\\', '?', '\\', 'U', 'N', 'C', '\\'};
    return std::basic_string<Char>(unc, 8) + result.substr(2);
  }
  if (letter(0) && is(1, ':') && is(2, '\\')) return std::basic_string<Char>(prefix, 4) + result;
  return result;
}

}  // namespace kestrove
