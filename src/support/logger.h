// The logger: the one channel through which Kestrove reports progress and errors.
//
// Every message has a level; it is written only when the level is not above `Verbose`, with a
// time stamp made from `TimeStampFormat`, to standard output or, once `LogFile` is set, appended
// to that file (opened and closed for every message). A log file or a standard output that cannot
// be written ends the process with exit code 3; a removal's line that the log file cannot take
// goes to standard output first. Suppressed messages cost one comparison: nothing is formatted.
//
// In JSON mode standard output takes JSON Lines instead of text lines: each line that passes
// becomes one object there ({"event":"error"} at level 0, {"event":"info"} above, or the object a
// record names), while a log file, when set, still takes the text lines.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "support/message_format.h"

namespace kestrove {

// Exit code after a failed write to the log file.
inline constexpr int kLogWriteExitCode = 3;

class TLogger {
 public:
  // Creates a logger with the verbose level and log file name (8-bit; empty for standard output);
  // the time-stamp format starts as "c ".
  TLogger(std::uint8_t verbose, std::string_view logFile);

  // A message of level L is written only when L <= Verbose.
  std::uint8_t Verbose;
  // Log file name; empty means standard output.
  platform::NativeString LogFile;
  // Date-time format put before every message; empty means no time stamp.
  std::string TimeStampFormat;
  // Whether standard output takes JSON Lines (see above) instead of the text lines.
  bool Json = false;

  // Writes `text` (no line end added) when `level` passes. On a log-file failure it writes
  // "Error N: cannot write to file NAME" to standard output and ends the process with exit
  // code 3; when standard output itself cannot be written (the real one, not one replaced by
  // SetOutput), it ends the process with exit code 3 without a word, there being nowhere to
  // write one.
  void Log(std::uint8_t level, std::string_view text);
  // Log with the platform's line end appended.
  void LogLn(std::uint8_t level, std::string_view text);

  // When `level` passes, formats the template with the arguments and writes it (LogFmtLn adds
  // the line end). Above the verbose level nothing is formatted.
  template <class... Args>
  void LogFmt(std::uint8_t level, std::string_view tmpl, const Args&... args) {
    if (level > Verbose) return;
    BeginLine();
    AppendMessage(&line_, tmpl, settings_->DecimalSeparator, args...);
    FinishLine(level);
  }
  template <class... Args>
  void LogFmtLn(std::uint8_t level, std::string_view tmpl, const Args&... args) {
    if (level > Verbose) return;
    BeginLine();
    AppendMessage(&line_, tmpl, settings_->DecimalSeparator, args...);
    line_ += platform::kLineEnd;
    FinishLine(level);
  }

  // Whether a line of `level` is written.
  bool Passes(std::uint8_t level) const { return level <= Verbose; }

  // Writes a line as LogFmtLn does, except that in JSON mode standard output takes the line
  // `json` (one object and its line end; nothing when empty) instead of the line's info or error
  // object. `json` must stay valid during the call. Should the log file fail to take the text
  // line, `json` follows the error's object on standard output (see LogFileFailed).
  template <class... Args>
  void LogRecordLn(std::uint8_t level, std::string_view json, std::string_view tmpl,
                   const Args&... args) {
    if (level > Verbose) return;
    if (Json && LogFile.empty()) {
      // No text line goes anywhere: nothing to format.
      if (!json.empty()) WriteJson(json);
      return;
    }
    record_ = json;
    recordSet_ = true;
    LogFmtLn(level, tmpl, args...);
    recordSet_ = false;
  }

  // In JSON mode, writes the line `json` to standard output when `level` passes; otherwise
  // nothing.
  void LogJson(std::uint8_t level, std::string_view json);

  // Sets what JSON mode writes last when the process ends through Exit with a code other than 0
  // (an error): the line `record` makes from the exit code, written at level 1. Empty: nothing.
  void SetExitRecord(std::function<std::string(int code)> record);

  // Writes the line of something done that cannot be undone, a removal, like LogFmtLn. When the
  // log file cannot take it, "Error N: cannot write to file NAME" and then this very line go to
  // standard output before the process ends with exit code 3: no removal goes unrecorded, also
  // on a full disk.
  template <class... Args>
  void RecordFmtLn(std::uint8_t level, std::string_view tmpl, const Args&... args) {
    recording_ = true;
    LogFmtLn(level, tmpl, args...);
    recording_ = false;
  }

  // Writes a removal's line as RecordFmtLn does, with `json` as LogRecordLn takes it: in JSON
  // mode the error's object and then `json` stand for the two text lines.
  template <class... Args>
  void RecordRemovalLn(std::uint8_t level, std::string_view json, std::string_view tmpl,
                       const Args&... args) {
    recording_ = true;
    LogRecordLn(level, json, tmpl, args...);
    recording_ = false;
  }

  // Writes "Error: " and the formatted template at level 0, then ends the process with
  // `exitCode`. Never returns.
  template <class... Args>
  [[noreturn]] void Error(std::string_view tmpl, int exitCode, const Args&... args) {
    std::string message = "Error: ";
    message += tmpl;
    LogFmtLn(0, message, args...);
    Exit(exitCode);
  }

  // Makes sure that the log file can take lines before anything is done that must be recorded:
  // opens it for appending (creating it when missing), writes nothing and closes it. Without a
  // log file it does nothing. When it cannot be opened it fails as a log write does: "Error N:
  // cannot write to file NAME" on standard output and exit code 3.
  void OpenLogFile();

  // Hands what standard output holds buffered to the system, so that lines written so far are
  // not lost should the process be killed. Does nothing with a log file or a replaced output
  // (SetOutput). A standard output that cannot be written ends the process with exit code 3.
  void Flush();

  // Ends the process through the exit handler (see SetExitHandler). Never returns.
  [[noreturn]] void Exit(int code);

  // The format settings used for time stamps and numbers: the user's, unless replaced.
  const platform::FormatSettings& Settings() const { return *settings_; }

  // Seams for tests and harnesses; the program itself uses none of them.
  // Replaces the format settings (the object must outlive the logger's use of it).
  void SetFormatSettings(const platform::FormatSettings* settings);
  // Replaces the local clock.
  void SetClock(std::function<platform::DateTimeParts()> clock);
  // Replaces standard output.
  void SetOutput(std::function<void(std::string_view)> output);
  // Replaces the end of the process; a handler that returns is followed by the real exit.
  void SetExitHandler(std::function<void(int)> handler);
  // Replaces the log-file writer (platform::AppendToFile by default); it returns 0 or an error
  // number, as AppendToFile does. An empty function restores the default.
  void SetFileWriter(
      std::function<int(const platform::NativeString& name, std::string_view data)> writer);

 private:
  // Starts a line in line_: the time stamp, when there is one.
  void BeginLine();
  // Writes line_ (a line of `level`) to standard output or appends it to the log file; in JSON
  // mode standard output takes its object. A log file that cannot be written ends the process.
  void FinishLine(std::uint8_t level);
  // Writes a JSON line to standard output.
  void WriteJson(std::string_view json);
  void WriteOut(std::string_view text);
  // Reports that the log file could not be written (error `error`), followed by the line that
  // failed when it records something done (see RecordFmtLn), and ends the process.
  [[noreturn]] void LogFileFailed(int error);

  const platform::FormatSettings* settings_;
  std::function<platform::DateTimeParts()> clock_;
  std::function<void(std::string_view)> output_;
  std::function<void(int)> exit_;
  std::function<int(const platform::NativeString&, std::string_view)> fileWriter_;
  // The last time stamp made, reused while the clock stays within the same second.
  std::string stampFormat_;
  platform::DateTimeParts stampTime_{};
  std::string stampText_;
  // The line being written, kept to reuse its storage from line to line.
  std::string line_;
  // Where the message starts in line_, after the time stamp.
  size_t messageStart_ = 0;
  // The JSON line of the record being written (LogRecordLn), while recordSet_.
  std::string_view record_;
  bool recordSet_ = false;
  std::function<std::string(int)> exitRecord_;
  // Whether line_ records something done (see RecordFmtLn).
  bool recording_ = false;
};

}  // namespace kestrove
