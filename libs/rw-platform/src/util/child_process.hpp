// Runs a program as a child process with its input fed from memory and its
// output captured, under a time limit and an output limit.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rw_platform::detail {

struct ChildRun {
  enum class Outcome : std::uint8_t { Exited, NotStarted, WriteFailed, ReadFailed, WaitFailed, TimedOut, OutputTooLarge };
  Outcome outcome = Outcome::NotStarted;
  std::string error;   // the system's text for NotStarted, WriteFailed, ReadFailed, WaitFailed
  int exit_code = 0;   // Exited: the exit status, 0 when a signal ended it
  int signal = 0;      // Exited: the signal that ended it
  std::string output;  // what it printed, when captured

  bool succeeded() const { return outcome == Outcome::Exited && exit_code == 0 && signal == 0; }
};

struct ChildSpec {
  std::vector<std::string> argv;  // argv[0] is looked up through PATH
  std::optional<std::string_view> input;  // written to its standard input, then closed; none: /dev/null
  bool capture_output = false;            // otherwise standard output goes to /dev/null
  std::chrono::milliseconds timeout{10000};
  std::size_t output_limit = 0;  // captured bytes beyond this fail the run
};

// Standard error always goes to /dev/null, and nothing else of this process
// is inherited. The child is always reaped before this returns.
ChildRun run_child(const ChildSpec& spec);

}  // namespace rw_platform::detail
