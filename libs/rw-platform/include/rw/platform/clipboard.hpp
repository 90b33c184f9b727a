// The desktop clipboard through its command-line tools, for programs that
// have no window of their own to own a selection. Each tool runs as a child
// process started with an argument vector (no shell), found through PATH,
// with its standard error discarded; the first that serves ends the search.
//
//   copy:  wl-copy;  xclip -selection clipboard;     xsel --clipboard --input
//   paste: wl-paste; xclip -selection clipboard -o;  xsel --clipboard --output
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rw_platform {

// Why one tool did not serve.
struct ToolFailure {
  enum class Kind : std::uint8_t {
    NotStarted,      // the program could not be started (not installed, not executable)
    WriteFailed,     // the text could not be written to its input
    ReadFailed,      // its output could not be read
    WaitFailed,      // waiting for it failed
    ExitStatus,      // it ended with a non-zero status or by a signal
    TimedOut,        // it did not finish in time and was killed
    OutputTooLarge,  // it printed more than the clipboard limit and was killed
  };
  std::string tool;  // the program's name ("xclip")
  Kind kind = Kind::NotStarted;
  std::string detail;  // the system's error text, for the kinds that have one
  int exit_code = 0;   // ExitStatus: the status it exited with (0 when signalled)
  int signal = 0;      // ExitStatus: the signal that ended it (0 when it exited)
  bool operator==(const ToolFailure&) const = default;
};

struct ClipboardCopy {
  std::optional<std::string> tool;     // the tool that took the text
  std::vector<ToolFailure> failures;   // the tools tried before, in order
  bool ok() const { return tool.has_value(); }
};

struct ClipboardPaste {
  std::optional<std::string> tool;     // the tool whose output this is
  std::string text;                    // its output as UTF-8, malformed bytes as U+FFFD; not trimmed
  std::vector<ToolFailure> failures;   // the tools tried before, in order
  bool ok() const { return tool.has_value(); }
};

// A tool that runs longer is killed and counted as failed.
inline constexpr int kClipboardToolSeconds = 10;
// Clipboard text read beyond this many bytes fails the tool.
inline constexpr std::size_t kClipboardTextLimit = std::size_t{64} << 20;

// Writes the text to the first tool that takes it and exits with status 0.
ClipboardCopy copy_with_tools(std::string_view text);

// Reads the output of the first tool that runs and exits with status 0; a tool
// whose output passes `text_limit` bytes fails with `OutputTooLarge`.
ClipboardPaste paste_with_tools(std::size_t text_limit = kClipboardTextLimit);

}  // namespace rw_platform
