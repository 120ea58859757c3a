#include "support/logger.h"

#include <string>

#include "support/datetime.h"

namespace kestrove {
namespace {

// The longest "cannot write to file" message; a longer file name is cut at its end.
constexpr size_t kMaxWriteErrorLength = 255;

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
  settings_ = settings ? settings : &platform::UserFormatSettings();
  stampFormat_.clear();
  stampText_.clear();
}

void TLogger::SetClock(std::function<platform::DateTimeParts()> clock) {
  clock_ = std::move(clock);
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

void TLogger::Exit(int code) {
  if (exit_) exit_(code);
  platform::EndProcess(code);
}

void TLogger::Flush() {
  if (!LogFile.empty() || output_) return;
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
}

void TLogger::FinishLine() {
  if (LogFile.empty()) {
    WriteOut(line_);
    return;
  }
  const int error =
      fileWriter_ ? fileWriter_(LogFile, line_) : platform::AppendToFile(LogFile, line_);
  if (error != 0) LogFileFailed(error);
}

void TLogger::OpenLogFile() {
  if (LogFile.empty()) return;
  const int error = fileWriter_ ? fileWriter_(LogFile, std::string_view())
                                : platform::AppendToFile(LogFile, std::string_view());
  if (error != 0) LogFileFailed(error);
}

void TLogger::LogFileFailed(int error) {
  std::string message = "Error " + std::to_string(error) + ": cannot write to file ";
  message += platform::FromNative(LogFile);
  if (message.size() > kMaxWriteErrorLength) message.resize(kMaxWriteErrorLength);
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
  if (level > Verbose) return;
  BeginLine();
  line_ += text;
  FinishLine();
}

void TLogger::LogLn(std::uint8_t level, std::string_view text) {
  if (level > Verbose) return;
  BeginLine();
  line_ += text;
  line_ += platform::kLineEnd;
  FinishLine();
}

}  // namespace kestrove
