// Names and paths that Win32 rewrites: a trailing dot or blank, which Win32 path handling strips,
// and a working directory given through ".." whose files lie beyond 260 units, where the
// long-path prefix takes ".." literally. Each run must delete exactly the entry it scanned.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing.h"
#include "support/paths.h"
#include "test_util.h"
#include "tool/cleanup_run.h"

namespace kestrove {
namespace {

using platform::NativeString;
using testing::N;
namespace pt = platform::testing;

class Win32NamesTest : public testing::ScratchDir {
 protected:
  // The path that reaches `name` of the scratch directory exactly, without Win32 rewriting.
  NativeString Exact(const NativeString& name) const { return N("\\\\?\\") + dir_ + name; }
  void MakeExact(const NativeString& name, double ageDays) {
    const NativeString path = Exact(name);
    ASSERT_TRUE(pt::WriteTextFile(path, "x"));
    ASSERT_TRUE(pt::SetLastWriteTime(
        path, pt::FileTimeNow() - static_cast<platform::FileTime>(ageDays * pt::kTicksPerDay)));
  }
};

// Twins whose names differ only by a trailing dot or blank: the old one goes, the young or
// excluded one stays.
TEST_F(Win32NamesTest, TrailingDotOrBlankNamesThatEntry) {
  struct Case {
    const char* young;
    const char* old;
    std::vector<std::string> args;  // exclude names; keep count as "k"
    int keep;
  };
  const Case cases[] = {
      {"current.log", "current.log.", {"current.log"}, 0},
      {"b.log", "b.log ", {}, 1},
  };
  testing::CleanupFixture run(2, dir_, {"*.*"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.old);
    MakeExact(N(c.young), 0);
    MakeExact(N(c.old), 30);
    run.Reset();
    run.Settings.ExcludeNames = c.args;
    run.Settings.Age.Count = 7;
    run.Settings.KeepCount = c.keep;
    EXPECT_EQ(run.Run(), 0) << run.Log.Output;
    EXPECT_EQ(run.OutputLines()[0], "deleting (age=30.00): " + run.Settings.WorkDir + c.old);
    EXPECT_FALSE(pt::PathExists(Exact(N(c.old)))) << run.Log.Output;
    EXPECT_TRUE(pt::PathExists(Exact(N(c.young)))) << run.Log.Output;
    pt::RemoveTree(dir_);
    ASSERT_TRUE(pt::MakeDirectory(dir_));
  }
}

// A working directory written with "bin\..\work", as a relative value of a configuration file
// gives it, whose files' full paths are longer than 260 units.
TEST_F(Win32NamesTest, LongWorkingDirectoryThroughDotDot) {
  NativeString real = dir_ + N("work\\");
  ASSERT_TRUE(pt::MakeDirectory(N("\\\\?\\") + dir_ + N("bin")));
  ASSERT_TRUE(pt::MakeDirectory(N("\\\\?\\") + real));
  for (char c : {'a', 'b'}) {
    real += N(std::string(100, c)) + N("\\");
    ASSERT_TRUE(pt::MakeDirectory(N("\\\\?\\") + real));
  }
  const NativeString name = N(std::string(60, 'f') + ".log");
  ASSERT_TRUE(pt::WriteTextFile(N("\\\\?\\") + real + name, "x"));
  ASSERT_TRUE(
      pt::SetLastWriteTime(N("\\\\?\\") + real + name, pt::FileTimeNow() - 10 * pt::kTicksPerDay));
  const std::string given = platform::FromNative(dir_) + "bin\\..\\work\\" + std::string(100, 'a') +
                            "\\" + std::string(100, 'b');
  testing::CleanupFixture run(1);
  run.Settings.WorkDir = given;
  EXPECT_EQ(run.Run(), 0) << run.Log.Output;
  EXPECT_EQ(run.OutputLines(), std::vector<std::string>{"deleting (age=10.00): \\\\?\\" + given +
                                                        "\\" + platform::FromNative(name)});
  EXPECT_FALSE(pt::PathExists(N("\\\\?\\") + real + name));
}

// Removal through the held directory keeps the Windows error numbers in the failure lines: a
// read-only file gives 5 and a file held open without delete sharing 32; both stay.
TEST_F(Win32NamesTest, RefusedRemovalsCarryTheirErrorNumbers) {
  MakeExact(N("a.log"), 10);
  MakeExact(N("readonly.log"), 9);
  MakeExact(N("held.log"), 8);
  ASSERT_TRUE(pt::SetReadOnly(dir_ + N("readonly.log"), true));
  pt::HeldFile held(dir_ + N("held.log"));
  ASSERT_TRUE(held.IsOpen());
  testing::CleanupFixture run(1, dir_);
  EXPECT_EQ(run.Run(), 5);
  const std::string d = run.Settings.WorkDir;
  EXPECT_EQ(
      run.OutputLines(),
      (std::vector<std::string>{"deleting (age=10.00): " + d + "a.log",
                                "deleting (age=9.00): " + d + "readonly.log - failed with error 5",
                                "deleting (age=8.00): " + d + "held.log - failed with error 32"}));
  EXPECT_FALSE(Exists("a.log"));
  EXPECT_TRUE(Exists("readonly.log"));
  EXPECT_TRUE(Exists("held.log"));
  pt::SetReadOnly(dir_ + N("readonly.log"), false);
}

}  // namespace
}  // namespace kestrove

namespace kestrove {
namespace {

// Text inside is UTF-8 and converts to UTF-16 and back without loss; output to a file or pipe is
// the ANSI code page of the tests (1252), with one '?' for each character it cannot hold and never
// a best-fit letter that names another file.
TEST(Win32Text, Utf8InsideCodePageOutside) {
  struct Case {
    std::string text;
    std::string output;
  };
  const Case cases[] = {
      {"plain.log", "plain.log"},
      {"caf\u00e9 \u20ac.log", "caf\xe9 \x80.log"},
      {"\u65e5\u672c.log", "??.log"},
      {"\U0001F600.log", "?.log"},
      {"a\uff0a.log", "a?.log"},                     // fullwidth asterisk, not "*"
      {"C:\\logs\u2215..\u2215x", "C:\\logs?..?x"},  // division slash, not "/"
      {"C:\\\uff574", "C:\\?4"},                     // fullwidth w, not "w"
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::FromNative(platform::ToNative(c.text)), c.text);
    std::string storage;
    EXPECT_EQ(std::string(platform::OutputBytes(c.text, &storage)), c.output) << c.text;
  }
  EXPECT_EQ(platform::ToNative("\U0001F600"), std::wstring(L"\xd83d\xde00"));
  EXPECT_EQ(platform::FromAnsiCodePage("caf\xe9"), "caf\u00e9");
}

}  // namespace
}  // namespace kestrove
