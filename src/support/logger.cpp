/*
 * Writes log lines, each optionally led by a time stamp, to a log file or standard output, and in
 * JSON mode writes JSON objects to standard output. BeginLine starts line_ with a stamp it renders
 * or reuses from its cache, the caller's text follows, and FinishLine routes the line;
 * messageStart_ marks where the stamp ends so the JSON message leaves it out. Hooks for the clock,
 * output, exit, file writing and exit record take the place of platform calls. A failed write ends
 * the process through Exit.
 */
#include "support/logger.h"

#include <string>

#include "support/datetime.h"
#include "support/json_lines.h"

namespace kestrove {
namespace {

// The longest "cannot write to file" message; a longer file name is cut at its end.
constexpr size_t kMaxWriteErrorLength = 255;

// Milliseconds are not compared, which fits a cache that is reused only for formats that do not
// show them.
bool SameSecond(const platform::DateTimeParts& a, const platform::DateTimeParts& b) {
  return a.Second == b.Second && a.Minute == b.Minute && a.Hour == b.Hour && a.Day == b.Day &&
         a.Month == b.Month && a.Year == b.Year;
}

}  // namespace

TLogger::TLogger(std::uint8_t verbose, std::string_view logFile)
    : Verbose(verbose),
      LogFile(platform::ToNative(logFile)),
      TimeStampFormat("c "),
      settings_(&platform::UserFormatSettings()) {}

void TLogger::SetFormatSettings(const platform::FormatSettings* settings) {
  // Null brings back the user's locale settings; the cached stamp is dropped because it was
  // rendered with the old settings.
  settings_ = settings ? settings : &platform::UserFormatSettings();
  stampFormat_.clear();
  stampText_.clear();
}

void TLogger::SetClock(std::function<platform::DateTimeParts()> clock) {
  clock_ = std::move(clock);
  // A stamp from the old clock must not be reused for a time from the new one that merely falls in
  // the same second.
  stampFormat_.clear();
  stampText_.clear();
}

void TLogger::SetOutput(std::function<void(std::string_view)> output) {
  output_ = std::move(output);
}

void TLogger::SetExitHandler(std::function<void(int)> handler) {
  exit_ = std::move(handler);
}

void TLogger::SetFileWriter(
    std::function<int(const platform::NativeString&, std::string_view)> writer) {
  fileWriter_ = std::move(writer);
}

void TLogger::SetExitRecord(std::function<std::string(int)> record) {
  exitRecord_ = std::move(record);
}

void TLogger::Exit(int code) {
  if (Json && code != 0 && exitRecord_ && Passes(1)) {
    // Taken first: a write that fails comes back here, and must then only end the process.
    const std::function<std::string(int)> record = std::move(exitRecord_);
    // A moved-from std::function has no guaranteed state, so it is emptied here to make the test
    // above fail on a second call.
    exitRecord_ = nullptr;
    WriteJson(record(code));
  }
  // EndProcess is still called when the hook returns.
  if (exit_) exit_(code);
  platform::EndProcess(code);
}

void TLogger::Flush() {
  // Nothing of the logger's waits in standard output when text lines go only to the log file, or
  // when the output hook takes everything.
  if ((!LogFile.empty() && !Json) || output_) return;
  if (!platform::FlushStdout()) Exit(platform::kStdoutFailedExitCode);
}

void TLogger::WriteOut(std::string_view text) {
  if (output_) {
    output_(text);
  } else if (!platform::WriteStdout(text)) {
    Exit(platform::kStdoutFailedExitCode);
  }
}

void TLogger::BeginLine() {
  line_.clear();
  messageStart_ = 0;
  // With no stamp format the message starts at 0.
  if (TimeStampFormat.empty()) return;
  const platform::DateTimeParts now = clock_ ? clock_() : platform::LocalNow();
  // Rendering the stamp is the costliest part of a line; within one second it cannot change
  // unless the format shows milliseconds.
  if (stampText_.empty() || stampFormat_ != TimeStampFormat || !SameSecond(now, stampTime_) ||
      FormatShowsMilliseconds(TimeStampFormat)) {
    stampText_.clear();
    AppendDateTime(&stampText_, TimeStampFormat, now, *settings_);
    stampFormat_ = TimeStampFormat;
    stampTime_ = now;
  }
  line_ += stampText_;
  messageStart_ = line_.size();
}

void TLogger::WriteJson(std::string_view json) {
  if (output_) {
    output_(json);
  } else if (!platform::WriteStdoutUtf8(json)) {
    Exit(platform::kStdoutFailedExitCode);
  }
}

void TLogger::LogJson(std::uint8_t level, std::string_view json) {
  if (Json && level <= Verbose) WriteJson(json);
}

void TLogger::FinishLine(std::uint8_t level) {
  if (!LogFile.empty()) {
    const int error =
        fileWriter_ ? fileWriter_(LogFile, line_) : platform::AppendToFile(LogFile, line_);
    if (error != 0) LogFileFailed(error);
  } else if (!Json) {
    // Text lines reach standard output only when there is no log file and JSON is off.
    WriteOut(line_);
  }
  if (!Json) return;
  // A record set for this line takes the place of its message object, and an empty record writes
  // no object.
  if (recordSet_) {
    if (!record_.empty()) WriteJson(record_);
    return;
  }
  std::string_view message(line_);
  message.remove_prefix(messageStart_);
  // LogLn(0, "done") after a stamp gives the message "done", without stamp or line end, in an
  // "error" object, since level 0 is "error" and every other level "info".
  if (message.size() >= platform::kLineEnd.size() &&
      message.substr(message.size() - platform::kLineEnd.size()) == platform::kLineEnd) {
    message.remove_suffix(platform::kLineEnd.size());
  }
  WriteJson(JsonMessageLine(level == 0 ? "error" : "info", message));
}

void TLogger::OpenLogFile() {
  if (LogFile.empty()) return;
  // Appending nothing makes a file that cannot be written fail now, through LogFileFailed, before
  // any line is lost to it.
  const int error = fileWriter_ ? fileWriter_(LogFile, std::string_view())
                                : platform::AppendToFile(LogFile, std::string_view());
  if (error != 0) LogFileFailed(error);
}

void TLogger::LogFileFailed(int error) {
  std::string message = "Error " + std::to_string(error) + ": cannot write to file ";
  message += Showable(platform::FromNative(LogFile));
  // Cut to 255 bytes, so a very long file name loses its end.
  if (message.size() > kMaxWriteErrorLength) message.resize(kMaxWriteErrorLength);
  if (Json) {
    // Standard output takes JSON: the error's object, then the record whose line was lost.
    WriteJson(JsonMessageLine("error", message));
    if (recordSet_ && !record_.empty()) WriteJson(record_);
    recordSet_ = false;
    recording_ = false;
    Exit(kLogWriteExitCode);
  }
  // In text mode the error goes to standard output, not to the log file that failed.
  message += platform::kLineEnd;
  WriteOut(message);
  if (recording_) {
    // The removal is done: its line must reach some reader.
    recording_ = false;
    WriteOut(line_);
  }
  Exit(kLogWriteExitCode);
}

void TLogger::Log(std::uint8_t level, std::string_view text) {
  // Levels above Verbose return before any stamp is rendered.
  if (level > Verbose) return;
  BeginLine();
  line_ += text;
  FinishLine(level);
}

void TLogger::LogLn(std::uint8_t level, std::string_view text) {
  // Same as Log, with the platform's line end added after the text.
  if (level > Verbose) return;
  BeginLine();
  line_ += text;
  line_ += platform::kLineEnd;
  FinishLine(level);
}

}  // namespace kestrove
