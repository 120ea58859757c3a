/*
 * Pure string work on paths under Windows or POSIX rules, with DirExists handed straight to the
 * platform. AfterLastSeparator is the one scan behind LastPathComponent, DirectoryPart and
 * ChangeFileExt, so changing what counts as a separator changes all three. PathRoot likewise
 * decides both RemovePathRoot and IsRelativePath.
 */
#include "support/paths.h"

#include <algorithm>

#include "support/text.h"

namespace kestrove {
namespace {

bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsSeparator(char c, PathStyle style) {
  // Under Windows rules the colon separates too, so "C:file" splits into the directory part "C:"
  // and the component "file".
  return style == PathStyle::kWindows ? (c == '\\' || c == ':') : c == '/';
}

// Position after the last separator, or 0 when there is none.
size_t AfterLastSeparator(std::string_view path, PathStyle style) {
  for (size_t i = path.size(); i > 0; --i) {
    if (IsSeparator(path[i - 1], style)) return i;
  }
  return 0;
}

}  // namespace

std::string PathRoot(std::string_view path, PathStyle style) {
  if (style == PathStyle::kPosix) return std::string();
  // Exactly two backslashes form no root. "\\srv\share\x" gives "\\srv", and "\\srv" alone comes
  // back whole.
  if (path.size() > 2 && path[0] == '\\' && path[1] == '\\') {
    const size_t next = path.find('\\', 2);
    return std::string(next == std::string_view::npos ? path : path.substr(0, next));
  }
  if (path.size() >= 2 && path[1] == ':' && IsAsciiLetter(path[0])) {
    return std::string(path.substr(0, 2));
  }
  return std::string();
}

void RemovePathRoot(std::string* path, PathStyle style) {
  path->erase(0, PathRoot(*path, style).size());
}

std::string LastPathComponent(std::string_view path, PathStyle style) {
  return std::string(path.substr(AfterLastSeparator(path, style)));
}

std::string DirectoryPart(std::string_view path, PathStyle style) {
  return std::string(path.substr(0, AfterLastSeparator(path, style)));
}

bool IsRelativePath(std::string_view path, PathStyle style) {
  if (style == PathStyle::kPosix) return path.empty() || path[0] != '/';
  const std::string_view rest = path.substr(PathRoot(path, style).size());
  // A network path is absolute too: after the root "\\srv" of "\\srv\share", the rest begins with
  // a backslash.
  return rest.empty() || rest[0] != '\\';
}

std::string ChangeFileExt(std::string_view path, std::string_view extension, PathStyle style) {
  const size_t nameStart = AfterLastSeparator(path, style);
  const size_t dot = path.rfind('.');
  std::string result(path);
  // Only a dot inside the last component counts. "a.d\file" with ".log" gives "a.d\file.log",
  // while "a\b.tmp" with ".txt" gives "a\b.txt".
  if (dot != std::string_view::npos && dot >= nameStart) result.erase(dot);
  result += extension;
  return result;
}

std::string WithSeparators(std::string_view path, PathStyle style) {
  std::string result(path);
  if (style == PathStyle::kWindows) std::replace(result.begin(), result.end(), '/', '\\');
  return result;
}

bool DirExists(const std::string& path, int* error) {
  return platform::DirExists(path, error);
}

int CompareFileNames(std::string_view a, std::string_view b, PathStyle style) {
  if (style == PathStyle::kWindows) return CompareText(a, b);
  // compare may return any value of the right sign, so the result is folded to -1, 0 or +1.
  const int order = a.compare(b);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

}  // namespace kestrove
