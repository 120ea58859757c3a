// Where and how lines are written: time-stamp formats, log files and the option dump.
#include "e2e/e2e_util.h"

namespace kestrove::e2e {
namespace {

// The error line that ends every run given no -p. In the time-stamp rows it is the only line
// written, so the stamp in front of it is all that changes from row to row. The default option
// dump ends with it too.
const char* const kNoPattern = "Error: Value for option -p is missing. Try -h for help.";

// An empty fixture over E2eCaseTest. A separate class gives the time-stamp rows their own suite
// name in the test output.
class TimeStampTest : public E2eCaseTest {};

// Every row is run the same way; all that differs between rows is the Case passed in as the
// parameter.
TEST_P(TimeStampTest, Runs) {
  // GetParam yields the current row's Case, built by the chained calls below, and RunCase takes it
  // as a whole.
  RunCase(GetParam());
}

// Each format ends in a blank, which is why the expected line has one between the stamp and the
// message. Lines starting with "re:" are regular expressions, so the message's dots are escaped
// there and left bare in the literal rows. For example, "-t=yyyy-mm-dd hh:nn:ss " must give four
// digits, a dash, two digits, a dash and two digits, then a blank and three two-digit groups split
// by colons. CaseName turns each row's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    E2e, TimeStampTest,
    Rows({
        // An empty format leaves no stamp and no leading blank.
        Case("Empty").Args({"-t="}).Lines({kNoPattern}).Exit(1),
        Case("DateAndTime")
            .Args({"-t=yyyy-mm-dd hh:nn:ss "})
            .Lines({"re:[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} "
                    "Error: Value for option -p is missing\\. Try -h for help\\."})
            .Exit(1),
        // "mm" right after "hh" means minutes; other characters are copied.
        Case("HoursAndMinutesInBrackets")
            .Args({"--timestampformat=[hh:mm] "})
            .Lines({"re:\\[[0-9]{2}:[0-9]{2}\\] "
                    "Error: Value for option -p is missing\\. Try -h for help\\."})
            .Exit(1),
        // "/" and ":" stand for the locale's separators, which the C locale makes "/" and ":".
        Case("DateSeparator")
            .Args({"-t=mm/dd "})
            .Lines({"re:[0-9]{2}/[0-9]{2} "
                    "Error: Value for option -p is missing\\. Try -h for help\\."})
            .Exit(1),
        // "t" is the short time: hours and minutes (POSIX C locale "hh:nn", Wine's default
        // English locale "h:nn ampm").
        Case("ShortTime")
            .Args({"-t=t "})
            .Lines({std::string(platform::kWindowsPaths ? "re:[0-9]{1,2}:[0-9]{2} [AP]M "
                                                        : "re:[0-9]{2}:[0-9]{2} ") +
                    "Error: Value for option -p is missing\\. Try -h for help\\."})
            .Exit(1),
        // Quoted text is copied without its quotes, format letters and all. A Windows command
        // line cannot hold a double quote inside an argument, so there it comes from a file.
        Case("QuotedText")
            .Args({"-t='yyyy' \"mm\" "})
            .Lines({"yyyy mm Error: Value for option -p is missing. Try -h for help."})
            .Exit(1)
            .Only(Builds::kPosixOnly),
        Case("QuotedTextFromConfFile")
            .Texts({{"t.conf", {"-t='yyyy' \"mm\" "}}})
            .Args({"-c={dir}t.conf"})
            .Lines({"yyyy mm Error: Value for option -p is missing. Try -h for help."})
            .Exit(1),
        // The last value given is the one in force.
        Case("LastValueWins")
            .Args({"-t=yyyy ", "-t='x' "})
            .Lines({"x Error: Value for option -p is missing. Try -h for help."})
            .Exit(1),
    }),
    CaseName);

// The rows pass -t= so that no stamp is written and log lines can be compared exactly. Texts
// writes a file's lines before the run, Outputs lists the lines a file must hold after it, and
// {dir} and {/} stand for the scratch directory and the path separator.
class LogFileTest : public E2eCaseTest {};

// One test body, run once for each Case row in the list below.
TEST_P(LogFileTest, Runs) {
  // The same delegation as in the time-stamp suite. The row decides whether a log file must be
  // created, appended to, or left absent.
  RunCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    E2e, LogFileTest,
    ::testing::Values(Case("AppendsToExistingFile")
                          .Args({"-t=", "-l={dir}run.log", "-f", "-p=*.txt", "-D={dir}"})
                          .Files({{"a.txt", 2}})
                          .Texts({{"run.log", {"earlier line"}}})
                          .Outputs({{"run.log",
                                     {"earlier line", "faked deleting (age=2.00): {dir}a.txt"}}})
                          .Left({"a.txt"}),
                      Case("CreatesMissingFile")
                          .Args({"-t=", "--logfile={dir}new.log", "-v=2", "-p=*.txt", "-D={dir}"})
                          .Files({{"a.txt", 2}})
                          .Outputs({{"new.log",
                                     {"deleting (age=2.00): {dir}a.txt",
                                      "summary: 1 of 1 file(s) deleted, 0 failed, 1 B freed",
                                      "normal program termination with exitcode 0"}}}),
                      // Errors go to the log file too.
                      Case("ErrorLine")
                          .Args({"-t=", "-l={dir}err.log", "--frobnicate"})
                          .Exit(1)
                          .Outputs({{"err.log", {"Error: unknown option \"frobnicate\""}}}),
                      // An empty log file name sends output back to standard output.
                      Case("EmptyNameRestoresStandardOutput")
                          .Args({"-t=", "-l={dir}run.log", "-l=", "--frobnicate"})
                          .Lines({"Error: unknown option \"frobnicate\""})
                          .Exit(1)
                          .Absent({"run.log"}),
                      // A log file that cannot be opened ends the process before the first
                      // deletion.
                      Case("MissingDirectory")
                          .Args({"-t=", "-l={dir}missing{/}x.log", "-p=*.txt", "-D={dir}"})
                          .Files({{"a.txt", 3}, {"b.txt", 2}})
                          .Lines({"Error 103: cannot write to file {dir}missing{/}x.log"})
                          .Exit(3)
                          .Left({"a.txt", "b.txt"}),
                      Case("MissingDirectoryForErrorLine")
                          .Args({"-t=", "-l={dir}missing{/}x.log", "--frobnicate"})
                          .Lines({"Error 103: cannot write to file {dir}missing{/}x.log"})
                          .Exit(3),
                      // The run's own log file, beside the logs it cleans and matched by the
                      // pattern, takes no keep place: -k=1 keeps b.log.
                      Case("OwnLogTakesNoPlace")
                          .Args({"-t=", "-a=1", "-k=1", "-p=*.log", "-D={dir}", "-l={dir}run.log"})
                          .Files({{"a.log", 5}, {"b.log", 3}})
                          .Texts({{"run.log", {"earlier"}}})
                          .Left({"b.log"})
                          .Outputs({{"run.log", {"earlier", "deleting (age=5.00): {dir}a.log"}}}),
                      // Nor is it ever removed, however old, also by a run that writes nothing.
                      Case("OwnOldLogIsNeverRemoved")
                          .Args({"-t=", "-v=0", "-a=1", "-p=*.log", "-D={dir}", "-l={dir}run.log"})
                          .Files({{"run.log", 10}, {"a.log", 5}})
                          .Left({"run.log"}),
                      // A run that writes no line never touches the file, and does not fail.
                      Case("MissingDirectoryUnused")
                          .Args({"-t=", "-l={dir}missing{/}x.log", "-p=*.none", "-D={dir}"})
                          .Files({{"a.txt", 3}})
                          .Left({"a.txt"})),
    CaseName);

// The option dump at verbose level 3: the arguments, then each option's description with its
// default and every value with its origin.
const std::vector<std::string> kDumpWithoutValues = {
    "2 command line param(s):",
    "1=\"-v=3\"",
    "2=\"-t=\"",
    "Options and their values:",
    "TOptionAge: ID=0, 2 name(s): \"a\", \"AgeMin\" Valuename=\"age\": defaultvalue=\"0\", "
    "0 value(s) given",
    "TOptionDirectory: ID=9, 2 name(s): \"D\", \"directory\" Valuename=\"workdir\": "
    "defaultvalue=\"{progdir}\", 0 value(s) given",
    "TOptionBoolean: ID=1, 2 name(s): \"f\", \"fake\" Valuename=\"bool\": "
    "defaultvalue=\"false\", 0 value(s) given",
    "TOptionBoolean: ID=2, 3 name(s): \"h\", \"?\", \"help\" Valuename=\"bool\": "
    "defaultvalue=\"false\", 0 value(s) given",
    "TOptionFile: ID=3, 2 name(s): \"c\", \"conffile\" Valuename=\"existing config filename\": "
    "defaultvalue=\"\", 0 value(s) given",
    "TOptionInteger: ID=4, 2 name(s): \"k\", \"keep\" Valuename=\"count\": defaultvalue=\"0\", "
    "0 value(s) given",
    "TOptionFile: ID=5, 2 name(s): \"l\", \"logfile\" Valuename=\"file\": defaultvalue=\"\", "
    "0 value(s) given",
    "TOptionPattern: ID=6, 2 name(s): \"p\", \"pattern\" Valuename=\"pattern\": "
    "defaultvalue=\"\", 0 value(s) given",
    "TOptionText: ID=11, 2 name(s): \"t\", \"timestampformat\" Valuename=\"format\": "
    "defaultvalue=\"c \", 1 value(s) given: given value=\"\", internal value=\"\", set by "
    "(Commandline)",
    "TOptionInteger: ID=7, 2 name(s): \"v\", \"verbose\" Valuename=\"int\": defaultvalue=\"1\", "
    "1 value(s) given: given value=\"3\", internal value=\"3\", set by (Commandline)",
    "TOptionBoolean: ID=8, 2 name(s): \"V\", \"version\" Valuename=\"bool\": "
    "defaultvalue=\"false\", 0 value(s) given",
    "TOptionText: ID=10, 2 name(s): \"x\", \"exclude\" Valuename=\"exclude\": "
    "defaultvalue=\"\", 0 value(s) given",
    "TOptionBoolean: ID=12, 1 name(s): \"json\" Valuename=\"bool\": "
    "defaultvalue=\"false\", 0 value(s) given",
    "TOptionBoolean: ID=13, 2 name(s): \"r\", \"recurse\" Valuename=\"bool\": "
    "defaultvalue=\"false\", 0 value(s) given",
    "TOptionInteger: ID=14, 1 name(s): \"max-depth\" Valuename=\"levels\": "
    "defaultvalue=\"255\", 0 value(s) given",
    "TOptionText: ID=15, 1 name(s): \"keep-scope\" Valuename=\"scope\": "
    "defaultvalue=\"directory\", 0 value(s) given",
    "TOptionText: ID=16, 1 name(s): \"exclude-dir\" Valuename=\"name\": "
    "defaultvalue=\"\", 0 value(s) given",
    "TOptionBoolean: ID=17, 1 name(s): \"remove-empty-dirs\" Valuename=\"bool\": "
    "defaultvalue=\"false\", 0 value(s) given",
    "TOptionText: ID=18, 1 name(s): \"max-size\" Valuename=\"size\": defaultvalue=\"\", "
    "0 value(s) given",
    "TOptionText: ID=19, 1 name(s): \"min-free\" Valuename=\"size\": defaultvalue=\"\", "
    "0 value(s) given",
    kNoPattern,
};

// Values from a configuration file name it as their origin; the dump is followed by the run's
// progress lines.
const std::vector<std::string> kDumpWithValues = {
    "7 command line param(s):",
    "1=\"-t=\"",
    "2=\"-c={dir}dump.conf\"",
    "3=\"-p=*.log\"",
    "4=\"--KEEP=0\"",
    "5=\"-x=keep.log\"",
    "6=\"-D={dir}\"",
    "7=\"-v=3\"",
    "Options and their values:",
    "TOptionAge: ID=0, 2 name(s): \"a\", \"AgeMin\" Valuename=\"age\": defaultvalue=\"0\", "
    "1 value(s) given: given value=\" 30\", internal value=\" 30\", set by {dir}dump.conf",
    "TOptionDirectory: ID=9, 2 name(s): \"D\", \"directory\" Valuename=\"workdir\": "
    "defaultvalue=\"{progdir}\", 1 value(s) given: given value=\"{dir}\", internal "
    "value=\"{dir}\", set by (Commandline)",
    "TOptionBoolean: ID=1, 2 name(s): \"f\", \"fake\" Valuename=\"bool\": "
    "defaultvalue=\"false\", 1 value(s) given: given value=\"\", internal value=\"true\", set "
    "by {dir}dump.conf",
    "TOptionBoolean: ID=2, 3 name(s): \"h\", \"?\", \"help\" Valuename=\"bool\": "
    "defaultvalue=\"false\", 0 value(s) given",
    "TOptionFile: ID=3, 2 name(s): \"c\", \"conffile\" Valuename=\"existing config filename\": "
    "defaultvalue=\"\", 1 value(s) given: given value=\"{dir}dump.conf\", internal "
    "value=\"{dir}dump.conf\", set by (Commandline)",
    "TOptionInteger: ID=4, 2 name(s): \"k\", \"keep\" Valuename=\"count\": defaultvalue=\"0\", "
    "1 value(s) given: given value=\"0\", internal value=\"0\", set by (Commandline)",
    "TOptionFile: ID=5, 2 name(s): \"l\", \"logfile\" Valuename=\"file\": defaultvalue=\"\", "
    "0 value(s) given",
    "TOptionPattern: ID=6, 2 name(s): \"p\", \"pattern\" Valuename=\"pattern\": "
    "defaultvalue=\"\", 2 value(s) given: given value=\"*.txt\", internal value=\"*.txt\", set "
    "by {dir}dump.conf, given value=\"*.log\", internal value=\"*.log\", set by (Commandline)",
    "TOptionText: ID=11, 2 name(s): \"t\", \"timestampformat\" Valuename=\"format\": "
    "defaultvalue=\"c \", 1 value(s) given: given value=\"\", internal value=\"\", set by "
    "(Commandline)",
    "TOptionInteger: ID=7, 2 name(s): \"v\", \"verbose\" Valuename=\"int\": defaultvalue=\"1\", "
    "1 value(s) given: given value=\"3\", internal value=\"3\", set by (Commandline)",
    "TOptionBoolean: ID=8, 2 name(s): \"V\", \"version\" Valuename=\"bool\": "
    "defaultvalue=\"false\", 0 value(s) given",
    "TOptionText: ID=10, 2 name(s): \"x\", \"exclude\" Valuename=\"exclude\": "
    "defaultvalue=\"\", 1 value(s) given: given value=\"keep.log\", internal "
    "value=\"keep.log\", set by (Commandline)",
    "TOptionBoolean: ID=12, 1 name(s): \"json\" Valuename=\"bool\": "
    "defaultvalue=\"false\", 0 value(s) given",
    "TOptionBoolean: ID=13, 2 name(s): \"r\", \"recurse\" Valuename=\"bool\": "
    "defaultvalue=\"false\", 0 value(s) given",
    "TOptionInteger: ID=14, 1 name(s): \"max-depth\" Valuename=\"levels\": "
    "defaultvalue=\"255\", 0 value(s) given",
    "TOptionText: ID=15, 1 name(s): \"keep-scope\" Valuename=\"scope\": "
    "defaultvalue=\"directory\", 0 value(s) given",
    "TOptionText: ID=16, 1 name(s): \"exclude-dir\" Valuename=\"name\": "
    "defaultvalue=\"\", 0 value(s) given",
    "TOptionBoolean: ID=17, 1 name(s): \"remove-empty-dirs\" Valuename=\"bool\": "
    "defaultvalue=\"false\", 0 value(s) given",
    "TOptionText: ID=18, 1 name(s): \"max-size\" Valuename=\"size\": defaultvalue=\"\", "
    "0 value(s) given",
    "TOptionText: ID=19, 1 name(s): \"min-free\" Valuename=\"size\": defaultvalue=\"\", "
    "0 value(s) given",
    "starting pattern search loop in directory {dir}:",
    "starting pattern search loop in directory {dir} with pattern *.txt",
    "scanning directory \"{dir}\" with pattern \"*.txt\":",
    "added total 0 file(s) to list",
    "starting pattern search loop in directory {dir} with pattern *.log",
    "scanning directory \"{dir}\" with pattern \"*.log\":",
    "found file object old.log",
    "re:added file old.log with time stamp [0-9]+\\.[0-9]{2} to list",
    "added total 1 file(s) to list",
    "found total 1 matching files in directory {dir}",
    "1 files are older than 30 days",
    "re:starting deleting loop with time stamp [0-9]+\\.[0-9]{2}",
    "faked deleting (age=40.00): {dir}old.log",
    "ending deleting loop",
    "summary: 1 of 1 file(s) would be deleted, 1 B would be freed",
    "normal program termination with exitcode 0",
};

// The dump rows need -v=3. The options are listed in a fixed order that is not by ID, and both
// expected lists spell every option out in full. Any change to an option's name, default or value
// name therefore has to be made in both lists.
class OptionDumpTest : public E2eCaseTest {};

// Runs one dump row through RunCase with its expected list of lines.
TEST_P(OptionDumpTest, Runs) {
  RunCase(GetParam());
}

// In ValuesAndOrigins, dump.conf gives -k=5 and the command line gives --KEEP=0. The dump shows a
// single value, 0, set by the command line: the later value replaces the earlier one, and the
// option name matches whatever its case. -p is kept twice, *.txt from the file and *.log from the
// command line, and each is searched in turn; *.txt finds nothing. "-a= 30" keeps its leading
// blank in both the given and the internal value, yet still counts as 30 days. So the 40-day-old
// old.log qualifies, and the -f from the file makes its deletion faked, leaving the file in place.
INSTANTIATE_TEST_SUITE_P(
    E2e, OptionDumpTest,
    ::testing::Values(
        // Without a pattern the dump comes before the missing-pattern line.
        Case("Defaults").Args({"-v=3", "-t="}).Lines(kDumpWithoutValues).Exit(1),
        Case("ValuesAndOrigins")
            .Args({"-t=", "-c={dir}dump.conf", "-p=*.log", "--KEEP=0", "-x=keep.log", "-D={dir}",
                   "-v=3"})
            .Files({{"old.log", 40}})
            .Texts({{"dump.conf", {"-p=*.txt", "-a= 30", "-f", "-k=5"}}})
            .Lines(kDumpWithValues)
            .Left({"old.log"})),
    CaseName);

}  // namespace
}  // namespace kestrove::e2e
