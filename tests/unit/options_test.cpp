/*
 * Tests for the option parser that reads command-line arguments and configuration files. A
 * TOptions subclass turns Fail into a thrown OptionFailure, so each failing input can be checked
 * inside one test process. A fixture registers five options of different kinds and feeds entries
 * through a TParamList, which carries the entries' origin. The tests check the wording of error
 * messages and how they escape quoted text, the order in which hooks run, value conversion for
 * boolean, integer, file and directory options, and help lines. They also check name lookup, path
 * expansion, and how configuration files are split into entries, including comments, Ctrl-Z and
 * byte-order marks.
 */
#include "options/options.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "support/paths.h"
#include "support/text.h"
#include "test_util.h"

namespace kestrove {
namespace {

using testing::N;
using Names = std::vector<std::string>;

// An option error as Fail would report it, thrown instead of ending the test process.
struct OptionFailure {
  // The message as Fail received it, already carrying the "Error: " prefix that FormatError's own
  // result lacks.
  std::string Message;
  // The exit code Fail was asked to end with; the fixture's Parse expects 1 for every error it
  // catches.
  int Code;
};

// An option set whose short prefix is '-' and long prefix is "--", as IsOption's prefix lengths 1
// and 2 in IsOptionAndSplitEntry show.
class TestOptions : public TOptions {
 public:
  // A comma separator lets "-k=1,000" convert to 1000 in HooksRunInParseOrder; tests that need
  // another separator overwrite it after construction.
  TestOptions() : TOptions('-', "--", 1) { ThousandSeparator = ','; }
  // Throwing keeps the [[noreturn]] promise without exiting, and the exception unwinds out of
  // options.Parse or AddValue to the caller's catch.
  [[noreturn]] void Fail(const std::string& message, int exitCode) override {
    throw OptionFailure{message, exitCode};
  }
};

// A small option set in the tool's style.
class OptionSet : public ::testing::Test {
 protected:
  // The IDs 4, 1, 2, 6 and 5 are what the hooks below test through option.ID, so changing them
  // breaks those tests. The set receives each option as a unique_ptr, and the fields keep pointers
  // to the stored objects.
  OptionSet() {
    // Integer option with default 0 and range 0 to 2147483647, the largest int32, so
    // "-k=2147483648" is refused as out of range and "-k= -1 " as below zero.
    keep = &Add<TOptionInteger>(4, "Keep at least this number.", 0, 0, 2147483647, true,
                                Names{"k", "keep"});
    keep->ValueName = "count";
    // vmOptional: "--fake" alone reads true, and a given value must be a boolean text.
    fake = &Add<TOptionBoolean>(1, "Do not delete.", vmOptional, false, Names{"f", "fake"});
    // vmNone: "--help=1" is an error, but "--help=" with nothing after the '=' is treated as no
    // value at all.
    help = &Add<TOptionBoolean>(2, "Shows the help.", vmNone, false, Names{"h", "?", "help"});
    // Required and non-empty; EntriesTakeEffectInOrder shows that it keeps every value given,
    // duplicates included.
    pattern = &Add<TOptionText>(6, "Pattern.", "pattern", vmRequired, false, false, "",
                                Names{"p", "pattern"});
    // Required, but an empty value is allowed, so "--logfile=" is stored (see
    // EmptyValueOfAnEmptyAllowedOptionIsStoredUnconverted).
    logfile =
        &Add<TOptionFile>(5, "Log file.", vmRequired, true, true, false, Names{"l", "logfile"});
  }

  // Forwards the constructor arguments into a new T and hands ownership to the set. It then casts
  // the returned base reference back to T, which holds because the object was just built as T.
  template <class T, class... A>
  T& Add(A&&... args) {
    return static_cast<T&>(options.Add(std::make_unique<T>(std::forward<A>(args)...)));
  }

  // Parses `entries` from the command line; returns the failure message, or empty.
  std::string Parse(const std::vector<std::string>& entries) {
    // Command-line origin: errors read "argument ..." and hooks see the origin text
    // "(Commandline)".
    TParamList list(okCommandLine);
    for (const std::string& e : entries) list.Add(e);
    try {
      // The set reads entries from the list; on success the list is expected to end up empty.
      options.Parse(list);
    } catch (const OptionFailure& failure) {
      // Every reported parse error here asks for exit code 1; code 123 appears only in the
      // EXPECT_EXIT test.
      EXPECT_EQ(failure.Code, 1);
      return failure.Message;
    }
    // A successful parse must consume every entry, so any entry left behind shows up as a failure
    // here.
    EXPECT_EQ(list.Count(), 0u);
    return std::string();
  }

  // The set under test; the option pointers below point at objects it holds.
  TestOptions options;
  TOptionInteger* keep;
  TOptionBoolean* fake;
  TOptionBoolean* help;
  TOptionText* pattern;
  TOptionFile* logfile;
};

TEST_F(OptionSet, ParseErrors) {
  struct Case {
    std::vector<std::string> entries;
    std::string message;
  };
  // Unknown names are quoted as typed after the prefix. Invalid values name the option by its
  // registered name after the prefix typed, so "--KEEP=4x" reports --keep. "---x=1" splits into
  // the prefix "--" and the name "-x". Integer texts are quoted trimmed ("-1"), but a refused
  // boolean keeps its blanks (" on "). Control bytes are shown as '?'.
  const Case cases[] = {
      {{"--keep"}, "Error: option \"keep\" requires a value"},
      {{"--keep="}, "Error: option \"keep\" requires a value"},
      {{"--help=1"}, "Error: option \"help\" allows no value"},
      {{"-K=3"}, "Error: unknown option \"K\""},
      {{"--=3"}, "Error: unknown option \"\""},
      {{"-"}, "Error: unknown option \"\""},
      {{"---x=1"}, "Error: unknown option \"-x\""},
      {{"--frobnicate"}, "Error: unknown option \"frobnicate\""},
      {{"--fake=yes"}, "Error: invalid value \"yes\" for option --fake"},
      {{"-f=falsee"}, "Error: invalid value \"falsee\" for option -f"},
      {{"--fake= on "}, "Error: invalid value \" on \" for option --fake"},
      {{"--KEEP=4x"}, "Error: invalid value \"4x\" for option --keep"},
      {{"-k= -1 "}, "Error: invalid value \"-1\" for option -k"},
      {{"-k=2147483648"}, "Error: invalid value \"2147483648\" for option -k"},
      {{"--keep=1", "--bad"}, "Error: unknown option \"bad\""},
      // An entry without a prefix is refused, not passed over: each of these would otherwise
      // run a different cleanup from the one typed.
      {{"-k=3", "report.txt"}, "Error: argument \"report.txt\" is not an option"},
      {{"-l", "/var/log/app"}, "Error: argument \"/var/log/app\" is not an option"},
      {{"/a=30"}, "Error: argument \"/a=30\" is not an option"},
      {{"keep=3"}, "Error: argument \"keep=3\" is not an option"},
      {{" --keep=9"}, "Error: argument \" --keep=9\" is not an option"},
      {{"\xe2\x80\x93"
        "f"},
       "Error: argument \"\xe2\x80\x93"
       "f\" is not an option"},
      {{"\xc2\xa0-f"}, "Error: argument \"\xc2\xa0-f\" is not an option"},
      {{" "}, "Error: argument \" \" is not an option"},
      {{"a\nb\x7f"}, "Error: argument \"a?b?\" is not an option"},
  };
  // Each case uses a fresh Parse, but the same options object, so values set by an earlier case
  // remain.
  for (const Case& c : cases) {
    // The last entry labels a failing case, since it is the one expected to be refused.
    EXPECT_EQ(Parse(c.entries), c.message) << c.entries.back();
  }
}

TEST_F(OptionSet, EntriesTakeEffectInOrder) {
  // Entries apply left to right and long names match whatever their case. "-keep = 7" uses the
  // short prefix with a long name, splits into the name "keep" and the value " 7", and overrides
  // the earlier "--KEEP=3". The empty entry between them is skipped, not refused.
  EXPECT_EQ(
      Parse({"--KEEP=3", "", "-keep = 7", "--help=", "-p=a", "--pattern=b", "-p=a", "--fake"}), "")
      << "an empty argument is passed over";
  EXPECT_EQ(keep->Value(), 7) << "--keep = 7 is name keep, value \" 7\"";
  // keep holds one value, so the second entry replaced the first instead of adding to it.
  EXPECT_EQ(keep->Values.Count(), 1u);
  // GivenText keeps the raw text with its leading blank, while conversion trims it to 7.
  EXPECT_EQ(keep->CurrentValue().GivenText, " 7");
  EXPECT_TRUE(help->Value()) << "--help= counts as no value";
  // A multiple-value option keeps all three texts in entry order, including the repeated "a".
  EXPECT_EQ(pattern->ValueTexts(), (std::vector<std::string>{"a", "b", "a"}));
  // DisplayName(true) joins the prefix with the name used by the most recent entry, here "-p" from
  // the last "-p=a".
  EXPECT_EQ(pattern->DisplayName(true), "-p") << "the name last used";
  EXPECT_TRUE(fake->Value()) << "an entry without value reads true";
  // An option never given reads back an empty value text.
  EXPECT_EQ(logfile->ValueText(), "");
}

TEST_F(OptionSet, EmptyValueOfAnEmptyAllowedOptionIsStoredUnconverted) {
  EXPECT_EQ(Parse({"--logfile="}), "");
  ASSERT_TRUE(logfile->IsSet());
  EXPECT_EQ(logfile->ValueText(), "");
  // InternalText stays empty as well: the empty value is not expanded to a base directory the way
  // ExpandPath("") would expand it, for example to "/etc/".
  EXPECT_EQ(static_cast<TOptionValueCached&>(logfile->CurrentValue()).InternalText, "");
}

TEST_F(OptionSet, HooksRunInParseOrder) {
  std::vector<std::string> calls;
  // OnOption runs before conversion. It sees the value text by reference and can rewrite it, or
  // set handled so that nothing is stored.
  options.OnOption = [&](TOptions&, TOptionBasic& option, std::string& value,
                         const TOptionOrigin& origin, bool& handled) {
    calls.push_back("option " + option.DisplayName(false) + "=" + value + " " + origin.GetText());
    if (option.ID == 2) handled = true;  // help is taken over: nothing stored
    // The rewritten text is what gets converted and stored, so pattern ends up holding "changed"
    // instead of "x".
    if (option.ID == 6) value = "changed";
  };
  options.OnValueAdded = [&](TOptionBasic& option) {
    calls.push_back("added " + option.DisplayName(false) + " " + option.ValueText());
  };
  options.OnValueChanged = [&](TOptions&, TOptionBasic& option, TOptionValueBasic& value) {
    calls.push_back("changed " + option.DisplayName(false) + " " + value.GetText());
  };
  // Parse succeeds because no error occurs; the three entries run their hooks one after another.
  EXPECT_EQ(Parse({"-k=1,000", "-h", "-p=x"}), "");
  // For each entry: OnOption sees the raw text, then OnValueChanged sees the converted text
  // ("1,000" becomes "1000"), then OnValueAdded runs. The help entry that was handled gets
  // OnOption only, with an empty value.
  EXPECT_EQ(calls, (std::vector<std::string>{"option k=1,000 (Commandline)", "changed k 1000",
                                             "added k 1000", "option h= (Commandline)",
                                             "option p=x (Commandline)", "changed p changed",
                                             "added p changed"}));
  // A handled entry stores nothing, so help counts as not set.
  EXPECT_FALSE(help->IsSet());
}

TEST_F(OptionSet, ErrorHookTakesOverAndParsingGoesOn) {
  std::vector<std::string> errors;
  // FormatError gives the message without the "Error: " prefix. Setting handled keeps Fail from
  // being called.
  options.OnError = [&](TOptions& set, TOptionBasic* option, TOptionErrorReason reason,
                        const std::string& text, bool& handled) {
    errors.push_back(set.FormatError(option, reason, text));
    handled = true;
  };
  // Parse returns empty because Fail never ran. The unknown entry is skipped, and the next entries
  // are still parsed.
  EXPECT_EQ(Parse({"--nope=1", "--help=1", "-k=5"}), "");
  EXPECT_EQ(errors, (std::vector<std::string>{"unknown option \"nope\"",
                                              "option \"help\" allows no value"}));
  // For "--help=1", the set still records help after the hook took the error, unlike an unknown
  // name.
  EXPECT_TRUE(help->IsSet()) << "a value-presence error does not stop the value";
  EXPECT_EQ(keep->Value(), 5);
}

// A handled error on a value that cannot be converted still ends the process, here with code 123
// and not through Fail.
TEST_F(OptionSet, InvalidValueAfterHandledErrorEndsWithCode123) {
  options.OnError = [](TOptions&, TOptionBasic*, TOptionErrorReason, const std::string&,
                       bool& handled) { handled = true; };
  // EXPECT_EXIT runs Parse in a child process, so the exit does not end the test binary itself.
  EXPECT_EXIT(Parse({"-k=x"}), ::testing::ExitedWithCode(123), "");
}

TEST_F(OptionSet, FormatErrorMessages) {
  // NameIndex 1 selects "keep" instead of "k" where the message names the option itself.
  keep->NameIndex = 1;
  EXPECT_EQ(options.FormatError(nullptr, erNoSuchOption, "zz"), "unknown option \"zz\"");
  EXPECT_EQ(options.FormatError(keep, erInvalidValue, "4x"),
            "invalid value \"4x\" for option --keep");
  // For erValueRequired the given text is quoted as it is, not looked up: "Keep" stays
  // capitalised.
  EXPECT_EQ(options.FormatError(keep, erValueRequired, "Keep"), "option \"Keep\" requires a value");
  EXPECT_EQ(options.FormatError(help, erNoValueAllowed, "help"), "option \"help\" allows no value");
  EXPECT_EQ(options.FormatError(logfile, erFileObjectMissing, "/x/y"),
            "file object \"/x/y\" does not exist");
  // With a file origin, an erNotAnOption message names the line and the configuration file; with a
  // command-line origin it names an argument.
  TOptionOrigin conf(okFile);
  conf.FileName = "/etc/k.conf";
  EXPECT_EQ(options.FormatError(nullptr, erNotAnOption, "keep=3", &conf),
            "line \"keep=3\" of conffile \"/etc/k.conf\" is not an option");
  const TOptionOrigin commandLine(okCommandLine);
  EXPECT_EQ(options.FormatError(nullptr, erNotAnOption, "keep=3", &commandLine),
            "argument \"keep=3\" is not an option");
  // A reason value outside the known ones gets a fallback message, with the text and the option's
  // name without its prefix.
  EXPECT_EQ(options.FormatError(keep, static_cast<TOptionErrorReason>(9), "t"),
            "(no error message given) error reason=t, option=keep");
}

// Every error message shows the text it quotes (a value, a name, a path, a configuration file's
// name) with its control characters, line separators and bytes outside UTF-8 as '?', so that it
// stays one line and sends nothing to a terminal.
TEST_F(OptionSet, FormatErrorShowsTextSafely) {
  keep->NameIndex = 1;
  TOptionOrigin conf(okFile);
  // The file name itself holds a newline and an escape sequence, to show that the origin is
  // escaped as well as the text.
  conf.FileName = "/etc/k\n\x1b[2J.conf";
  struct Case {
    TOptionBasic* option;
    TOptionErrorReason reason;
    std::string_view text;
    const TOptionOrigin* origin;
    std::string message;
  };
  const Case cases[] = {
      {nullptr, erNoSuchOption, "k\x1b[2J", nullptr, "unknown option \"k?[2J\""},
      {keep, erInvalidValue, "1\n2", nullptr, "invalid value \"1?2\" for option --keep"},
      {keep, erInvalidValue, "1\xe2\x80\xa8", nullptr, "invalid value \"1?\" for option --keep"},
      {keep, erInvalidValue,
       "\xff"
       "1",
       nullptr, "invalid value \"?1\" for option --keep"},
      {keep, erValueRequired, "k\r", nullptr, "option \"k?\" requires a value"},
      {help, erNoValueAllowed, "h\t", nullptr, "option \"h?\" allows no value"},
      {logfile, erFileObjectMissing, "/x\ny\x7f", nullptr, "file object \"/x?y?\" does not exist"},
      {nullptr, erNotAnOption, "keep=\x1b", &conf,
       "line \"keep=?\" of conffile \"/etc/k??[2J.conf\" is not an option"},
  };
  // FormatError is called directly here, so none of the messages has the "Error: " prefix.
  for (const Case& c : cases) {
    EXPECT_EQ(options.FormatError(c.option, c.reason, c.text, c.origin), c.message);
  }
  // Through Parse the same escaping applies, with the prefix added in front of the message.
  EXPECT_EQ(Parse({"--k\x1b[0m=3"}), "Error: unknown option \"k?[0m\"");
  EXPECT_EQ(Parse({"-k=1\n2"}), "Error: invalid value \"1?2\" for option -k");
}

// Hooks see the whole entry being handled, as it stands in its list; a parse inside a hook (a
// configuration file read where its entry stands) does not change what the outer entry's hooks
// see after it.
TEST_F(OptionSet, HooksSeeTheCurrentEntry) {
  std::vector<std::string> seen;
  options.OnOption = [&](TOptions& set, TOptionBasic&, std::string&, const TOptionOrigin&, bool&) {
    seen.push_back("option " + std::string(set.CurrentEntry()));
  };
  options.OnValueAdded = [&](TOptionBasic& option) {
    // When keep receives "1", the hook runs a nested parse of a file-origin list inside the outer
    // parse, and that entry becomes current until the nested parse returns.
    if (option.ID == 4 && option.ValueText() == "1") {
      TParamList nested(okFile);
      nested.Add("--pattern = a # b");
      options.Parse(nested);
    }
    seen.push_back("added " + std::string(options.CurrentEntry()));
  };
  // The value of the second entry is refused while its hooks run: the parse ends there.
  EXPECT_EQ(Parse({"-k=1", "-k=x", "-p=y"}), "Error: invalid value \"x\" for option -k");
  // In order: OnOption for "-k=1"; the nested entry's OnOption and OnValueAdded; the outer
  // OnValueAdded, which sees "-k=1" again. Then "-k=x" reaches OnOption but fails conversion, so
  // it gets no "added" call and "-p=y" is never reached.
  EXPECT_EQ(seen,
            (std::vector<std::string>{"option -k=1", "option --pattern = a # b",
                                      "added --pattern = a # b", "added -k=1", "option -k=x"}));
  // Once the parse returns, CurrentEntry is empty again, even after a failed parse.
  EXPECT_EQ(options.CurrentEntry(), "");
  seen.clear();
  // Without a nested parse, both hooks of a single entry see that same entry.
  EXPECT_EQ(Parse({"--fake"}), "");
  EXPECT_EQ(seen, (std::vector<std::string>{"option --fake", "added --fake"}));
  EXPECT_EQ(options.CurrentEntry(), "");
}

TEST_F(OptionSet, IsOptionAndSplitEntry) {
  struct Case {
    const char* entry;
    bool recognised;
    size_t prefix;
  };
  // An entry is an option only if a prefix starts at its first byte. A lone "-" counts, with
  // prefix length 1; a leading blank makes the entry no option.
  for (const Case& c :
       {Case{"--keep=3", true, 2}, Case{"-k=3", true, 1}, Case{"-", true, 1},
        Case{"keep=3", false, 0}, Case{" --keep=3", false, 0}, Case{"", false, 0}}) {
    size_t prefix = 0;
    EXPECT_EQ(options.IsOption(c.entry, &prefix), c.recognised) << c.entry;
    if (c.recognised) {
      EXPECT_EQ(prefix, c.prefix) << c.entry;
    }
  }
  struct Split {
    const char* text;
    bool ok;
    const char* name;
    const char* value;
  };
  // SplitEntry cuts at the first '=', so "x=a=b" gives the value "a=b". It trims the name but not
  // the value, and a missing '=' gives an empty value. An empty name makes it return false while
  // still filling the outputs: "=3" gives the value "3".
  for (const Split& c : {Split{"x=a=b", true, "x", "a=b"}, Split{" keep = 3", true, "keep", " 3"},
                         Split{"fake", true, "fake", ""}, Split{"=3", false, "", "3"},
                         Split{"", false, "", ""}, Split{"k=", true, "k", ""}}) {
    std::string name;
    std::string value;
    EXPECT_EQ(options.SplitEntry(c.text, &name, &value), c.ok) << c.text;
    EXPECT_EQ(name, c.name) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST_F(OptionSet, FindByIdAndName) {
  // A second option sharing the name "keep", to show which one a name lookup finds.
  auto& twin = Add<TOptionText>(9, "Twin.", "t", vmRequired, true, false, "", Names{"keep"});
  size_t index = 0;
  size_t nameIndex = 0;
  // The long name matches despite mixed case; keep was added first and wins, and nameIndex 1 is
  // the position of "keep" in keep's name list.
  EXPECT_TRUE(options.FindByName("KeEp", &index, &nameIndex));
  EXPECT_EQ(&options.Get(index), keep) << "the first added wins";
  EXPECT_EQ(nameIndex, 1u);
  EXPECT_EQ(options.GetByID(9), &twin);
  // An unused ID gives nullptr, not a failure.
  EXPECT_EQ(options.GetByID(200), nullptr);
  // One-letter names do not fold case, so "K" finds nothing although "k" exists.
  EXPECT_FALSE(options.FindByName("K"));
}

TEST(OptionValues, BooleanTexts) {
  struct Case {
    const char* text;
    bool valid;
    bool value;
  };
  // Accepted are an empty or blank text, read as true, and after trimming "true", "1", "false" or
  // "0" in any case. "01", "yes", "on" and words with extra letters are refused.
  const Case cases[] = {{"", true, true},      {"   ", true, true},     {"TRUE", true, true},
                        {"True ", true, true}, {"1", true, true},       {"False", true, false},
                        {"0", true, false},    {"yes", false, false},   {"on", false, false},
                        {"01", false, false},  {"truex", false, false}, {"falsee", false, false}};
  for (const Case& c : cases) {
    // A fresh set and option for each case keep one case's value from affecting the next.
    TestOptions options;
    auto& option = static_cast<TOptionBoolean&>(options.Add(
        std::make_unique<TOptionBoolean>(1, "", vmOptional, false, Names{"f", "fake"})));
    try {
      // A refused text makes the option report through its set's Fail, so the OptionFailure
      // arrives at the catch below.
      option.AddValue(c.text, TOptionOrigin(okCommandLine));
      EXPECT_TRUE(c.valid) << '"' << c.text << '"';
      EXPECT_EQ(option.Value(), c.value) << '"' << c.text << '"';
    } catch (const OptionFailure& failure) {
      EXPECT_FALSE(c.valid) << '"' << c.text << '"';
      // The message names the option by its first name with the short prefix, "-f".
      EXPECT_EQ(failure.Message,
                std::string("Error: invalid value \"") + c.text + "\" for option -f");
    }
  }
}

TEST(OptionValues, BooleanDefaultsAndUnsetTexts) {
  // With nothing given, the constructor's default alone decides Value().
  TOptionBoolean off(1, "", vmOptional, false, Names{"f"});
  TOptionBoolean on(1, "", vmOptional, true, Names{"f"});
  EXPECT_FALSE(off.Value());
  EXPECT_TRUE(on.Value());
  // A value object without an option, to read its state before any text is set.
  TOptionValueBoolean fresh(nullptr);
  EXPECT_TRUE(fresh.GetValue()) << "a boolean never given a text reads true";
  EXPECT_EQ(fresh.GetText(), "true");
}

TEST(OptionValues, IntegerTextsAndRange) {
  struct Case {
    const char* text;
    char separator;
    bool valid;
    std::int32_t value;
  };
  // Range -3 to 100: "-4" and "101" fall outside it. With ',' as separator, "1,0" is malformed
  // grouping, and a blank is never a separator. With '.', "1.000" reads as 1000 and exceeds 100.
  const Case cases[] = {
      {" 42 ", ',', true, 42}, {"+7", ',', true, 7},     {"-3", ',', true, -3},
      {"-4", ',', false, 0},   {"100", ',', true, 100},  {"101", ',', false, 0},
      {"4x", ',', false, 0},   {"1.000", '.', false, 0}, {"0", '.', true, 0},
      {"1,0", ',', false, 0},  {"1 000", ',', false, 0},
  };
  for (const Case& c : cases) {
    TestOptions options;
    options.ThousandSeparator = c.separator;
    auto& option = static_cast<TOptionInteger&>(
        options.Add(std::make_unique<TOptionInteger>(4, "", 0, -3, 100, true, Names{"k", "keep"})));
    try {
      option.AddValue(c.text, TOptionOrigin(okCommandLine));
      EXPECT_TRUE(c.valid) << c.text;
      if (c.valid) {
        EXPECT_EQ(option.Value(), c.value) << c.text;
        // ValueText gives the number in normal form, so "+7" reads back "7" and " 42 " reads back
        // "42".
        EXPECT_EQ(option.ValueText(), std::to_string(c.value)) << c.text;
      }
    } catch (const OptionFailure& failure) {
      EXPECT_FALSE(c.valid) << c.text;
      // The quoted text is trimmed of blanks, as in the fixture's parse errors.
      EXPECT_EQ(failure.Message,
                "Error: invalid value \"" + TrimBy(c.text, IsSpace) + "\" for option -k");
    }
  }
  // Thousands separators of the locale.
  TestOptions german;
  german.ThousandSeparator = '.';
  auto& big = static_cast<TOptionInteger&>(
      german.Add(std::make_unique<TOptionInteger>(0, "", 0, 0, 2147483647, true, Names{"a"})));
  // With '.' as separator, groups of three digits give 2147483647, the top of the range.
  big.AddValue("2.147.483.647", TOptionOrigin(okCommandLine));
  EXPECT_EQ(big.Value(), 2147483647);
}

TEST(OptionValues, DefaultOutsideItsRangeStays) {
  TOptionInteger option(4, "", 500, 0, 10, true, Names{"k"});
  // The default 500 stays although the range is 0 to 10; the range check is not applied to it.
  EXPECT_EQ(option.Value(), 500);
  EXPECT_EQ(option.DefaultText(), "500");
}

TEST(OptionValues, SetTextWithTheSameTextDoesNothing) {
  TestOptions options;
  int changes = 0;
  options.OnValueChanged = [&](TOptions&, TOptionBasic&, TOptionValueBasic&) { ++changes; };
  auto& option = options.Add(
      std::make_unique<TOptionText>(1, "", "t", vmRequired, true, false, "", Names{"t"}));
  option.AddValue("a", TOptionOrigin(okCommandLine));
  // Setting the text that is already stored does not call OnValueChanged, so the count stays at
  // the 1 caused by AddValue.
  option.CurrentValue().SetText("a");
  EXPECT_EQ(changes, 1);
  option.CurrentValue().SetText("b");
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(option.CurrentValue().GivenText, "b");
}

TEST(OptionValues, ValueListsSingleAndMultiple) {
  // false makes a single-value list: each Add replaces its one entry instead of appending.
  TOptionValues single(false);
  single.Add(std::make_unique<TOptionValueText>(nullptr));
  single.Get(0).GivenText = "first";
  single.Add(std::make_unique<TOptionValueText>(nullptr));
  EXPECT_EQ(single.Count(), 1u);
  EXPECT_EQ(single.Get(0).GivenText, "") << "the first value was replaced";
  // true keeps every value in order; Delete(0) moves the later values down one place.
  TOptionValues multiple(true);
  for (const char* t : {"a", "b", "a"}) {
    multiple.Add(std::make_unique<TOptionValueText>(nullptr));
    multiple.Get(multiple.Count() - 1).GivenText = t;
  }
  ASSERT_EQ(multiple.Count(), 3u);
  EXPECT_EQ(multiple.Get(2).GivenText, "a");
  multiple.Delete(0);
  EXPECT_EQ(multiple.Get(0).GivenText, "b");
}

TEST(OptionValues, OriginsAndDescriptions) {
  // An origin with no kind reads "(NULL)", the command line reads "(Commandline)", and a default
  // origin reads as empty text.
  EXPECT_EQ(TOptionOrigin().GetText(), "(NULL)");
  EXPECT_EQ(TOptionOrigin(okCommandLine).GetText(), "(Commandline)");
  EXPECT_EQ(TOptionOrigin(okDefault).GetText(), "");
  TOptionOrigin file(okFile);
  file.FileName = "a.conf";
  EXPECT_EQ(file.GetText(), "a.conf");
  TOptionOrigin copy;
  // AssignTo copies the kind and the file name, so the copy reads the same; Clear returns it to no
  // kind.
  file.AssignTo(copy);
  EXPECT_EQ(copy.GetText(), "a.conf");
  copy.Clear();
  EXPECT_EQ(copy.GetText(), "(NULL)");

  TestOptions options;
  auto& keep = options.Add(
      std::make_unique<TOptionInteger>(4, "", 0, 0, 2147483647, true, Names{"k", "keep"}));
  keep.ValueName = "count";
  // Describe lists the type, the ID, the quoted names, the value name, the default and the number
  // of values given, followed by each given value's description.
  EXPECT_EQ(keep.Describe(),
            "TOptionInteger: ID=4, 2 name(s): \"k\", \"keep\" Valuename=\"count\": "
            "defaultvalue=\"0\", 0 value(s) given");
  keep.AddValue("3", TOptionOrigin(okCommandLine));
  EXPECT_EQ(keep.Describe(),
            "TOptionInteger: ID=4, 2 name(s): \"k\", \"keep\" Valuename=\"count\": "
            "defaultvalue=\"0\", 1 value(s) given: given value=\"3\", internal value=\"3\", set "
            "by (Commandline)");
  // The second value replaces the first, since keep holds one value, and it records the file
  // origin by its name.
  keep.AddValue("90", file);
  EXPECT_EQ(keep.CurrentValue().DescribeValue(),
            "given value=\"90\", internal value=\"90\", set by a.conf");
  // The default value has no given text and an empty origin text, while its internal value is "0".
  EXPECT_EQ(keep.DefaultValue->DescribeValue(), "given value=\"\", internal value=\"0\", set by ");

  TOptionText nameless(7, "", "x", vmRequired, false, false, "", Names{});
  // With no names at all, DisplayName returns a placeholder message instead of an empty string.
  EXPECT_EQ(nameless.DisplayName(true), "(Error: no option name available)");
  EXPECT_EQ(nameless.Describe(),
            "TOptionText: ID=7, 0 name(s): Valuename=\"x\": defaultvalue=\"\", 0 value(s) given");
}

TEST(OptionDefinitions, NamesAreTrimmedAndMatchedByLength) {
  // Names are trimmed when the option is built, so "  keep " is stored as "keep".
  TOptionText option(1, "", "v", vmRequired, true, false, "", Names{"  keep ", "k"});
  EXPECT_EQ(option.GetName(0), "keep");
  struct Case {
    const char* given;
    bool found;
  };
  // Multi-letter names fold ASCII case, while "k" needs its exact case; a shorter or longer text
  // never matches a name.
  for (const Case& c : {Case{"KEEP", true}, Case{"kEeP", true}, Case{"k", true}, Case{"K", false},
                        Case{"kee", false}, Case{"keeps", false}}) {
    EXPECT_EQ(option.FindName(c.given), c.found) << c.given;
  }
  TOptionText umlaut(1, "", "v", vmRequired, true, false, "", Names{"\xe4nderung"});
  EXPECT_FALSE(umlaut.FindName("\xc4NDERUNG")) << "only ASCII letters fold";
  // The option was never added to a set, so it has no prefix or value separator: NamePrefix gives
  // "(NULL)" and ValueSeparator gives '?'.
  EXPECT_EQ(option.NamePrefix(0), "(NULL)");
  EXPECT_EQ(option.ValueSeparator(), '?');
}

TEST(OptionDefinitions, HelpLines) {
  TestOptions options;
  const std::string end(platform::kLineEnd);
  auto& keep = options.Add(
      std::make_unique<TOptionInteger>(4, "Keep.", 0, 0, 2147483647, true, Names{"k", "keep"}));
  auto& fake = options.Add(
      std::make_unique<TOptionBoolean>(1, "Fake.", vmOptional, false, Names{"f", "fake"}));
  auto& help = options.Add(
      std::make_unique<TOptionBoolean>(2, "Help.", vmNone, false, Names{"h", "?", "help"}));
  auto& dir = options.Add(std::make_unique<TOptionDirectory>(9, "Dir.", vmRequired, true, true,
                                                             true, Names{"D", "directory"}));
  auto& conf = options.Add(std::make_unique<TOptionFile>(3, "Conf.", vmRequired, true, false, true,
                                                         Names{"c", "conffile"}));
  auto& pattern = options.Add(std::make_unique<TOptionText>(
      6, "Pattern.", "pattern", vmRequired, false, false, "", Names{"p", "pattern"}));
  auto& optionalAny = options.Add(
      std::make_unique<TOptionText>(7, "Any.", "x", vmOptional, true, true, "", Names{"x"}));
  auto& noNames = options.Add(
      std::make_unique<TOptionFile>(8, "None.", vmOptional, true, false, false, Names{}));
  // Each help line is the names joined by '|', each with its prefix, then the value part, the
  // platform line end and the description. Square brackets around "=..." mark an optional value.
  // Inside, angle brackets mark a value that must not be empty and square brackets one that may be
  // empty.
  EXPECT_EQ(keep.HelpLine(), "-k|--keep=<0...2147483647>" + end + "Keep.");
  EXPECT_EQ(fake.HelpLine(), "-f|--fake[=<true|1|false|0>]" + end + "Fake.");
  EXPECT_EQ(help.HelpLine(), "-h|-?|--help" + end + "Help.");
  EXPECT_EQ(dir.HelpLine(), "-D|--directory=[an existing directory]" + end + "Dir.");
  EXPECT_EQ(conf.HelpLine(), "-c|--conffile=<an existing file>" + end + "Conf.");
  EXPECT_EQ(pattern.HelpLine(), "-p|--pattern=<a non empty string>" + end + "Pattern.");
  EXPECT_EQ(optionalAny.HelpLine(), "-x[=[any string]]" + end + "Any.");
  // Without names the line starts directly with the value part.
  EXPECT_EQ(noNames.HelpLine(), "[=<any file name>]" + end + "None.");
}

TEST(ExpandPath, BothPathStyles) {
  using V = TOptionValueFileObject;
  const PathStyle win = PathStyle::kWindows;
  const PathStyle posix = PathStyle::kPosix;
  const std::string winProgram = "C:\\Tools\\Kestrove.exe";
  // A relative text is joined to the configuration file's directory. "C:logs" counts as relative
  // and is appended whole, so the result is "C:\cfg\C:logs".
  EXPECT_EQ(V::ExpandPath("logs", "C:\\cfg\\a.conf", winProgram, win), "C:\\cfg\\logs");
  EXPECT_EQ(V::ExpandPath("C:logs", "C:\\cfg\\a.conf", winProgram, win), "C:\\cfg\\C:logs");
  // Drive, root and UNC absolute forms stay unchanged, whether or not a configuration file is
  // given.
  for (const char* absolute : {"D:\\x", "\\x", "\\\\server\\share\\x"}) {
    EXPECT_EQ(V::ExpandPath(absolute, "C:\\cfg\\a.conf", winProgram, win), absolute);
    EXPECT_EQ(V::ExpandPath(absolute, "", winProgram, win), absolute);
  }
  EXPECT_EQ(V::ExpandPath("logs", "/etc/kestrove/a.conf", "/opt/k/kestrove", posix),
            "/etc/kestrove/logs");
  EXPECT_EQ(V::ExpandPath("/var/log", "/etc/a.conf", "/opt/k/kestrove", posix), "/var/log");
  // An empty text gives the base directory with its trailing separator.
  EXPECT_EQ(V::ExpandPath("", "/etc/a.conf", "/opt/k/kestrove", posix), "/etc/");
  // Without a configuration file the base is the directory of the program's path as given.
  EXPECT_EQ(V::ExpandPath("logs", "", winProgram, win), "C:\\Tools\\logs");
  EXPECT_EQ(V::ExpandPath("", "", winProgram, win), "C:\\Tools\\");
  EXPECT_EQ(V::ExpandPath("logs", "", "/opt/k/kestrove", posix), "/opt/k/logs");
  EXPECT_EQ(V::ExpandPath("", "", "/opt/k/kestrove", posix), "/opt/k/");
  // Without either path the text stays relative, to the current directory.
  EXPECT_EQ(V::ExpandPath("logs", "", "", posix), "logs");
  // Windows takes "/" for a separator like "\\": "C:/logs" is absolute, "/logs" is the root of
  // the current drive; POSIX names keep every byte.
  EXPECT_EQ(V::ExpandPath("C:/logs", "", winProgram, win), "C:\\logs");
  // Windows changes '/' to '\'; "/logs" is rooted on the current drive, so it stays absolute, with
  // no drive added.
  EXPECT_EQ(V::ExpandPath("/logs", "", winProgram, win), "\\logs");
  EXPECT_EQ(V::ExpandPath("logs/old", "C:\\cfg\\a.conf", winProgram, win), "C:\\cfg\\logs\\old");
  // Under POSIX a backslash is an ordinary byte of the name.
  EXPECT_EQ(V::ExpandPath("a\\b", "", "/opt/k/kestrove", posix), "/opt/k/a\\b");
}

// The fixture provides dir_, a scratch directory whose path ends in a separator, since the tests
// append names to it directly.
class OptionFiles : public testing::ScratchDir {};

TEST_F(OptionFiles, FileAndDirectoryValuesMustExist) {
  // The directory path in the form option values use, for comparing with ValueText.
  const std::string dir = platform::FromNative(dir_);
  ASSERT_TRUE(platform::testing::WriteTextFile(dir_ + N("a.txt"), "x"));
  ASSERT_TRUE(platform::testing::MakeDirectory(dir_ + N("sub")));
  TestOptions options;
  // The program seems to live in a directory of its own, not the one that holds the files.
  options.ProgramPath = dir + "sub" + platform::kPathSeparator + "kestrove";
  auto& file =
      options.Add(std::make_unique<TOptionFile>(3, "", vmRequired, true, false, true, Names{"c"}));
  auto& directory = options.Add(
      std::make_unique<TOptionDirectory>(9, "", vmRequired, true, true, true, Names{"D"}));
  TOptionOrigin conf(okFile);
  conf.FileName = dir + "settings.conf";
  file.AddValue("a.txt", conf);
  // The stored text is the expanded path, so later code gets an absolute name.
  EXPECT_EQ(file.ValueText(), dir + "a.txt") << "relative to the configuration file";
  directory.AddValue(dir + "sub", TOptionOrigin(okCommandLine));
  EXPECT_EQ(directory.ValueText(), dir + "sub");
  // From the command line, relative values expand against the option set's program path.
  ASSERT_TRUE(platform::testing::MakeDirectory(
      dir_ + N(std::string("sub") + platform::kPathSeparator + "inner")));
  // "inner" expands against the directory of ProgramPath, that is dir + "sub".
  directory.AddValue("inner", TOptionOrigin(okCommandLine));
  EXPECT_EQ(directory.ValueText(), dir + "sub" + platform::kPathSeparator + "inner");

  struct Case {
    TOptionBasic* option;
    std::string text;
  };
  // A missing name, a file name given for a directory and a directory name given for a file are
  // all reported as missing objects, with the expanded path quoted.
  for (const Case& c : {Case{&file, "missing.txt"}, Case{&file, "sub"}, Case{&directory, "missing"},
                        Case{&directory, "a.txt"}}) {
    try {
      c.option->AddValue(c.text, conf);
      ADD_FAILURE() << c.text << " accepted";
    } catch (const OptionFailure& failure) {
      EXPECT_EQ(failure.Message, "Error: file object \"" + dir + c.text + "\" does not exist");
    }
  }
}

TEST_F(OptionFiles, ConfigurationFileLines) {
  const std::string end(platform::kLineEnd);
  // Lines end in "\r", "\n" or "\r\n". Blank lines and lines starting with ';' or '#' are dropped.
  // Leading blanks and tabs are trimmed, trailing ones kept.
  const std::string text = std::string(";c\r#c\n   \r\n  --keep=3\n") + "--fake \r\n\t-p=a b \r" +
                           "-p=last\x1a\r\n \t\n";
  const platform::NativeString path = dir_ + N("k.conf");
  ASSERT_TRUE(platform::testing::WriteTextFile(path, text));
  TParamList list(okNone);
  list.LoadFromConfFile(platform::FromNative(path));
  ASSERT_EQ(list.Count(), 4u);
  EXPECT_EQ(list.Get(0), "--keep=3");
  EXPECT_EQ(list.Get(1), "--fake ") << "trailing blanks stay";
  EXPECT_EQ(list.Get(2), "-p=a b ");
  EXPECT_EQ(list.Get(3), "-p=last") << "Ctrl-Z ends the file; blanks and line ends may follow";
  // Loading sets the list's origin to the file, whatever kind the list was made with.
  EXPECT_EQ(list.Origin.Kind, okFile);
  EXPECT_EQ(list.Origin.FileName, platform::FromNative(path));

  TParamList missing(okNone);
  // A missing file gives an empty list, but its origin still records the name, ready for error
  // messages.
  missing.LoadFromConfFile(platform::FromNative(dir_ + N("none.conf")));
  EXPECT_EQ(missing.Count(), 0u);
  EXPECT_EQ(missing.Origin.GetText(), platform::FromNative(dir_ + N("none.conf")));
  missing.Clear();
  // Clear resets the origin kind to okNone as well as emptying the list.
  EXPECT_EQ(missing.Origin.Kind, okNone);

  // Text after a Ctrl-Z would be cut off in silence: the whole file is refused.
  for (const std::string refused : {"-f\x1a-x=keep.log", "-f\x1a\r\n-k=3\r\n", "\x1a\x1a"}) {
    ASSERT_TRUE(platform::testing::WriteTextFile(path, refused));
    TParamList cut(okNone);
    // LoadFromConfFile returns a result whose Status tells a refused file from one that was read.
    EXPECT_EQ(cut.LoadFromConfFile(platform::FromNative(path)).Status, cfNotText) << refused;
    EXPECT_EQ(cut.Count(), 0u);
  }

  // A comment line has ';' or '#' as its first non-blank character; a '#' after other text is not
  // a comment, and a blank line is not one either.
  EXPECT_TRUE(TParamList::IsCommentLine("   ;x"));
  EXPECT_TRUE(TParamList::IsCommentLine("#"));
  EXPECT_FALSE(TParamList::IsCommentLine("   "));
  EXPECT_FALSE(TParamList::IsCommentLine("--keep=3 # three"));
}

// A UTF-8 byte-order mark declares the file's encoding: a file with one that is not UTF-8 is
// refused whole instead of being read in the ANSI code page, where its names would become other
// names. Without a mark the code page (POSIX: the bytes themselves) stays the reading.
TEST_F(OptionFiles, ByteOrderMarkDeclaresUtf8) {
  struct Case {
    std::string text;
    TConfFileStatus status;
    std::vector<std::string> entries;
  };
  const std::string bom = "\xef\xbb\xbf";
  const std::string japanese = "-x=\xe6\x97\xa5\xe6\x9c\xac.log";
  // With a mark, an invalid sequence refuses the whole file, even one inside a comment line, as
  // the first case shows. Without a mark, valid UTF-8 is read as it is, and other bytes are
  // converted through FromAnsiCodePage.
  const Case cases[] = {
      {bom + japanese + "\n#caf\xe9\n", cfNotUtf8, {}},
      {bom + "-f\n-x=a\xc3.log\n", cfNotUtf8, {}},
      // A surrogate encoded in UTF-8 is no UTF-8 either.
      {bom + "-x=\xed\xa0\x80.log\n", cfNotUtf8, {}},
      {bom + japanese + "\n", cfRead, {japanese}},
      {japanese + "\n", cfRead, {japanese}},
      {"-x=caf\xe9.log\n", cfRead, {platform::FromAnsiCodePage("-x=caf\xe9.log")}},
  };
  const platform::NativeString path = dir_ + N("k.conf");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(platform::testing::WriteTextFile(path, c.text));
    TParamList list(okNone);
    // A refused file leaves the list empty, so entries is also compared against an empty vector.
    EXPECT_EQ(list.LoadFromConfFile(platform::FromNative(path)).Status, c.status);
    std::vector<std::string> entries;
    for (size_t i = 0; i < list.Count(); ++i) entries.push_back(list.Get(i));
    EXPECT_EQ(entries, c.entries);
  }
}

}  // namespace
}  // namespace kestrove
