// --json end to end: every line of a run is one JSON object, names come back exactly (or marked
// lossy), a failed removal carries its error, the summary comes last with the process's exit
// code, and an option refused after --json gives one error object.
#include <nlohmann/json.hpp>

#include "e2e/e2e_util.h"

namespace kestrove::e2e {
namespace {

namespace pt = platform::testing;
using nlohmann::json;

class JsonTest : public E2eTest {
 protected:
  // Splits `output` into lines and parses each; a line that is not one JSON object fails.
  std::vector<json> Objects(const std::string& output) {
    std::vector<json> objects;
    const std::string end(platform::kLineEnd);
    size_t start = 0;
    for (size_t at; (at = output.find(end, start)) != std::string::npos; start = at + end.size()) {
      const std::string line = output.substr(start, at - start);
      objects.push_back(json::parse(line, nullptr, false));
      EXPECT_TRUE(objects.back().is_object()) << line;
    }
    EXPECT_EQ(start, output.size()) << "a last line without its line end";
    return objects;
  }
  // The values of `field` of the objects of `event`, in order.
  static std::vector<json> Field(const std::vector<json>& objects, const std::string& event,
                                 const std::string& field) {
    std::vector<json> values;
    for (const json& o : objects) {
      if (o.value("event", "") == event) values.push_back(o.contains(field) ? o[field] : json());
    }
    return values;
  }
  // Creates the file `name` (native) in the scratch directory, `size` bytes, `ageDays` old.
  void MakeNamed(const NativeString& name, std::size_t size, double ageDays) {
    const NativeString path = dir_ + name;
    ASSERT_TRUE(pt::WriteTextFile(path, std::string(size, 'x')));
    ASSERT_TRUE(pt::SetLastWriteTime(
        path, pt::FileTimeNow() - static_cast<platform::FileTime>(ageDays * pt::kTicksPerDay)));
  }
};

// Names with quotes, backslashes, control characters, non-ASCII letters and (POSIX) bytes that
// are not UTF-8: every line parses, each name comes back exactly as UTF-8 or with U+FFFD and
// path_lossy, the files are gone, and the summary is the last line with the exit code.
TEST_F(JsonTest, EveryLineParsesAndNamesComeBack) {
  struct Name {
    NativeString native;
    std::string utf8;  // as the object must show it
    bool lossy;
  };
  std::vector<Name> names = {
      {platform::ToNative("plain.log"), "plain.log", false},
      {platform::ToNative("\xc3\xa9t\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac.log"),
       "\xc3\xa9t\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac.log", false},
  };
  if (!platform::kWindowsPaths) {
    names.push_back({platform::ToNative("q\"uote.log"), "q\"uote.log", false});
    names.push_back({platform::ToNative("back\\slash.log"), "back\\slash.log", false});
    names.push_back({platform::ToNative("line\nbreak\t.log"), "line\nbreak\t.log", false});
    names.push_back(
        {platform::ToNative("bad\xff\xfe.log"), "bad\xef\xbf\xbd\xef\xbf\xbd.log", true});
  }
  for (size_t i = 0; i < names.size(); ++i)
    MakeNamed(names[i].native, i + 1, 10.0 + static_cast<double>(i));
  MakeNamed(platform::ToNative("young.log"), 5, 0.5);

  const pt::ProcessResult result = Run({"--json", "-v=3", "-a=1", "-p=*.log", "-D={dir}"});
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  const std::vector<json> objects = Objects(result.Output);
  ASSERT_FALSE(objects.empty());

  // Deletions come oldest first: the last name made is the oldest.
  std::vector<json> paths;
  std::vector<json> lossy;
  std::vector<json> sizes;
  for (size_t i = names.size(); i-- > 0;) {
    paths.emplace_back(dir8_ + names[i].utf8);
    lossy.push_back(names[i].lossy ? json(true) : json());
    sizes.emplace_back(i + 1);
    EXPECT_FALSE(pt::PathExists(dir_ + names[i].native)) << names[i].utf8;
  }
  EXPECT_EQ(Field(objects, "delete", "path"), paths);
  EXPECT_EQ(Field(objects, "delete", "path_lossy"), lossy);
  EXPECT_EQ(Field(objects, "delete", "size"), sizes);
  EXPECT_EQ(Field(objects, "skip", "path"), std::vector<json>{dir8_ + "young.log"});
  EXPECT_EQ(Field(objects, "skip", "reason"), std::vector<json>{"age"});
  EXPECT_EQ(Field(objects, "skip", "age_days"), std::vector<json>{0.5});
  EXPECT_TRUE(pt::PathExists(dir_ + platform::ToNative("young.log")));
  // The level-3 lines are info objects; the closing line is the last of them.
  EXPECT_EQ(objects.front()["event"], "info");
  EXPECT_EQ(objects[objects.size() - 2],
            (json{{"event", "info"}, {"message", "normal program termination with exitcode 0"}}));
  std::size_t bytes = 0;
  for (size_t i = 0; i < names.size(); ++i) bytes += i + 1;
  EXPECT_EQ(objects.back(), (json{{"event", "summary"},
                                  {"listed", names.size() + 1},
                                  {"deleted", names.size()},
                                  {"failed", 0},
                                  {"bytes_freed", bytes},
                                  {"fake", false},
                                  {"exit_code", 0}}));
}

// A fake run lists exactly what the real run deletes, and deletes nothing.
TEST_F(JsonTest, FakeRunListsWhatWouldGo) {
  MakeAgedFile("a.log", 5);
  MakeAgedFile("b.log", 4);
  MakeAgedFile("c.log", 0.5);
  const pt::ProcessResult fake = Run({"--json", "-f", "-a=1", "-k=1", "-p=*.log", "-D={dir}"});
  ASSERT_EQ(fake.ExitCode, 0) << fake.Output;
  const std::vector<json> faked = Objects(fake.Output);
  EXPECT_EQ(Field(faked, "delete", "fake"), (std::vector<json>{true, true}));
  EXPECT_TRUE(pt::PathExists(PathOf("a.log")) && pt::PathExists(PathOf("b.log")));
  const pt::ProcessResult real = Run({"--json", "-a=1", "-k=1", "-p=*.log", "-D={dir}"});
  ASSERT_EQ(real.ExitCode, 0) << real.Output;
  const std::vector<json> deleted = Objects(real.Output);
  EXPECT_EQ(Field(faked, "delete", "path"), Field(deleted, "delete", "path"));
  EXPECT_FALSE(pt::PathExists(PathOf("a.log")) || pt::PathExists(PathOf("b.log")));
  EXPECT_TRUE(pt::PathExists(PathOf("c.log")));
  EXPECT_EQ(faked.back()["deleted"], 2);
  EXPECT_EQ(faked.back()["fake"], true);
  EXPECT_EQ(deleted.back()["deleted"], 2);
}

// A tree with --remove-empty-dirs: the emptied directories' delete_dir objects, fake and real
// alike, and dirs_removed in the summary; the disk keeps what the real run did not remove.
TEST_F(JsonTest, TreeRemovesEmptiedDirectories) {
  MakeAgedFile("w/a/b/old.log", 5);
  MakeAgedFile("w/keep/new.log", 0.5);
  const std::vector<std::string> args = {"--json", "-r",       "--remove-empty-dirs",
                                         "-a=1",   "-p=*.log", "-D={dir}w"};
  std::vector<std::string> fakeArgs = args;
  fakeArgs.push_back("-f");
  const pt::ProcessResult fake = Run(fakeArgs);
  ASSERT_EQ(fake.ExitCode, 0) << fake.Output;
  const std::vector<json> faked = Objects(fake.Output);
  const std::string w = platform::FromNative(PathOf("w")) + platform::kPathSeparator;
  const std::string a = w + "a" + platform::kPathSeparator;
  const std::string b = a + "b" + platform::kPathSeparator;
  EXPECT_EQ(Field(faked, "delete_dir", "path"), (std::vector<json>{b, a}));
  EXPECT_EQ(Field(faked, "delete_dir", "fake"), (std::vector<json>{true, true}));
  EXPECT_EQ(faked.back()["dirs_removed"], 2);
  EXPECT_TRUE(pt::PathExists(PathOf("w/a/b/old.log")));
  const pt::ProcessResult real = Run(args);
  ASSERT_EQ(real.ExitCode, 0) << real.Output;
  const std::vector<json> removed = Objects(real.Output);
  EXPECT_EQ(Field(removed, "delete_dir", "path"), (std::vector<json>{b, a}));
  EXPECT_EQ(removed.back()["dirs_removed"], 2);
  EXPECT_FALSE(pt::PathExists(PathOf("w/a")));
  EXPECT_TRUE(pt::PathExists(PathOf("w/keep/new.log")));
}

// An option refused after --json: one error object, then the summary with exit code 1. Before
// --json was read the error is a text line.
TEST_F(JsonTest, RefusedOptionGivesOneErrorObject) {
  const pt::ProcessResult after = Run({"-t=", "--json", "-k=x", "-p=*.log", "-D={dir}"});
  EXPECT_EQ(after.ExitCode, 1);
  const std::vector<json> objects = Objects(after.Output);
  ASSERT_EQ(objects.size(), 2u) << after.Output;
  EXPECT_EQ(objects[0],
            (json{{"event", "error"}, {"message", "Error: invalid value \"x\" for option -k"}}));
  EXPECT_EQ(objects[1]["event"], "summary");
  EXPECT_EQ(objects[1]["exit_code"], 1);

  const pt::ProcessResult before = Run({"-t=", "-k=x", "--json"});
  EXPECT_EQ(before.ExitCode, 1);
  ExpectLines(before.Output, {"Error: invalid value \"x\" for option -k"});
  // At level 0 no summary follows the error.
  const pt::ProcessResult quiet = Run({"--json", "-v=0", "-k=x"});
  EXPECT_EQ(quiet.ExitCode, 1);
  EXPECT_EQ(Objects(quiet.Output).size(), 1u) << quiet.Output;
}

// With a log file the text lines go there, time stamps and all, and standard output takes the
// objects.
TEST_F(JsonTest, LogFileKeepsTheTextLines) {
  MakeAgedFile("a.log", 5);
  const pt::ProcessResult result =
      Run({"--json", "-t=", "-v=2", "-a=1", "-p=*.log", "-D={dir}", "-l={dir}run.txt"});
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  const std::vector<json> objects = Objects(result.Output);
  ASSERT_EQ(objects.size(), 3u) << result.Output;
  EXPECT_EQ(objects[0]["event"], "delete");
  EXPECT_EQ(objects[2]["event"], "summary");
  ExpectLines(pt::ReadTextFile(PathOf("run.txt")),
              {"deleting (age=5.00): " + dir8_ + "a.log",
               "summary: 1 of 1 file(s) deleted, 0 failed, 1 B freed",
               "normal program termination with exitcode 0"});
}

}  // namespace
}  // namespace kestrove::e2e
