/*
 * Tests for path helpers that take a PathStyle argument, so Windows and POSIX rules can both be
 * checked on any host. They cover finding and removing a path root, telling relative from absolute
 * paths, splitting a path into its directory and last component, changing an extension, and adding
 * the Windows long-path prefix once a path reaches 260 units.
 */
#include "support/paths.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrove {
namespace {

// Short aliases keep the case tables readable.
constexpr PathStyle W = PathStyle::kWindows;
constexpr PathStyle P = PathStyle::kPosix;

TEST(PathRoot, WindowsRules) {
  // `rest` is what RemovePathRoot leaves.
  struct Case {
    const char* path;
    const char* root;
    const char* rest;
  };
  // A root is a drive letter with its colon, or a UNC "\\server". A digit before ':' is no drive,
  // two backslashes alone are no root, and three backslashes give a two-backslash root with one
  // backslash left.
  for (const Case& c :
       {Case{"C:\\dir\\file", "C:", "\\dir\\file"}, Case{"c:\\x", "c:", "\\x"},
        Case{"1:\\x", "", "1:\\x"}, Case{"\\\\server\\share\\file", "\\\\server", "\\share\\file"},
        Case{"\\\\server", "\\\\server", ""}, Case{"\\\\", "", "\\\\"},
        Case{"\\\\\\", "\\\\", "\\"}, Case{"\\dir", "", "\\dir"}, Case{"C:", "C:", ""},
        Case{"", "", ""}}) {
    EXPECT_EQ(PathRoot(c.path, W), c.root) << c.path;
    std::string rest = c.path;
    RemovePathRoot(&rest, W);
    EXPECT_EQ(rest, c.rest) << c.path;
  }
  // POSIX has no root in this sense, so "/var/log" keeps its leading '/'.
  EXPECT_EQ(PathRoot("/var/log", P), "");
  std::string posix = "/var/log";
  RemovePathRoot(&posix, P);
  EXPECT_EQ(posix, "/var/log");
}

TEST(IsRelativePath, BothStyles) {
  struct Case {
    const char* path;
    bool windows;
    bool posix;
  };
  // Under Windows, a drive with a separator, a leading separator or a UNC path with a share is
  // absolute; "C:file", "C:" and "\\server" stay relative. Under POSIX, "/var/log" is the one
  // absolute case here.
  for (const Case& c :
       {Case{"C:\\dir\\file", false, true}, Case{"\\dir\\file", false, true},
        Case{"\\\\server\\share\\file", false, true}, Case{"C:file", true, true},
        Case{"dir\\file", true, true}, Case{"C:", true, true}, Case{"\\\\server", true, true},
        Case{"", true, true}, Case{"/var/log", true, false}, Case{"var/log", true, true}}) {
    EXPECT_EQ(IsRelativePath(c.path, W), c.windows) << c.path;
    EXPECT_EQ(IsRelativePath(c.path, P), c.posix) << c.path;
  }
}

TEST(PathParts, BothStyles) {
  // An empty path stays empty, and an existing separator is not doubled.
  EXPECT_EQ(AddTrailingBackslash("", W), "");
  EXPECT_EQ(AddTrailingBackslash("C:", W), "C:\\");
  EXPECT_EQ(AddTrailingBackslash("C:\\", W), "C:\\");
  EXPECT_EQ(AddTrailingBackslash("/var/log", P), "/var/log/");
  EXPECT_EQ(AddTrailingBackslash("/", P), "/");
  EXPECT_EQ(AddTrailingBackslash("", P), "");

  EXPECT_EQ(LastPathComponent("C:\\dir\\", W), "");
  EXPECT_EQ(LastPathComponent("C:name", W), "name");
  EXPECT_EQ(LastPathComponent("Kestrove.exe", W), "Kestrove.exe");
  EXPECT_EQ(LastPathComponent("C:\\Tools\\Kestrove.exe", W), "Kestrove.exe");
  EXPECT_EQ(LastPathComponent("/usr/bin/kestrove", P), "kestrove");
  // Under POSIX ':' is an ordinary character, not a drive separator.
  EXPECT_EQ(LastPathComponent("a:b", P), "a:b");

  EXPECT_EQ(DirectoryPart("C:\\cfg\\a.conf", W), "C:\\cfg\\");
  EXPECT_EQ(DirectoryPart("C:a.conf", W), "C:");
  EXPECT_EQ(DirectoryPart("a.conf", W), "");
  EXPECT_EQ(DirectoryPart("/etc/kestrove.conf", P), "/etc/");

  EXPECT_EQ(ChangeFileExt("C:\\Tools\\Kestrove.exe", ".conf", W), "C:\\Tools\\Kestrove.conf");
  EXPECT_EQ(ChangeFileExt("/usr/bin/kestrove", ".conf", P), "/usr/bin/kestrove.conf");
  // A dot in a directory name is not taken for an extension; the extension is added to the last
  // component.
  EXPECT_EQ(ChangeFileExt("/opt/v1.2/kestrove", ".conf", P), "/opt/v1.2/kestrove.conf");
  EXPECT_EQ(ChangeFileExt("C:\\v1.2\\tool", ".conf", W), "C:\\v1.2\\tool.conf");
}

TEST(LongPathForm, PrefixFrom260Units) {
  const PathStyle win = PathStyle::kWindows;
  const std::wstring dir = L"C:\\" + std::wstring(250, L'd') + L"\\";  // 254 units
  const std::wstring at259 = dir + std::wstring(5, L'f');
  // The prefix starts at 260 units: 254 + 5 = 259 stays as it is, while 254 + 6 = 260 gets the
  // prefix.
  const std::wstring at260 = dir + std::wstring(6, L'f');
  ASSERT_EQ(at259.size(), 259u);
  EXPECT_EQ(LongPathForm<wchar_t>(at259, win), at259);
  EXPECT_EQ(LongPathForm<wchar_t>(at260, win), L"\\\\?\\" + at260);

  // A UNC path gets the UNC form, which replaces its two leading backslashes.
  const std::wstring unc = L"\\\\server\\share\\" + std::wstring(260, L'f');
  EXPECT_EQ(LongPathForm<wchar_t>(unc, win),
            L"\\\\?\\UNC\\server\\share\\" + std::wstring(260, L'f'));

  // An already prefixed path is left alone, and relative or drive-relative paths get no prefix at
  // any length.
  const std::wstring prefixed = L"\\\\?\\" + at260;
  EXPECT_EQ(LongPathForm<wchar_t>(prefixed, win), prefixed);
  const std::wstring relative = std::wstring(300, L'r');
  EXPECT_EQ(LongPathForm<wchar_t>(relative, win), relative) << "a relative path gets no prefix";
  const std::wstring driveRelative = L"C:" + std::wstring(300, L'r');
  EXPECT_EQ(LongPathForm<wchar_t>(driveRelative, win), driveRelative);

  const std::wstring posixLong = L"/" + std::wstring(300, L'p');
  EXPECT_EQ(LongPathForm<wchar_t>(posixLong, PathStyle::kPosix), posixLong);
}

}  // namespace
}  // namespace kestrove
