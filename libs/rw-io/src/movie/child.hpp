// The supervised child-process runner behind the movie transcoder.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "rw/io/movie/transcoder.hpp"

namespace rw_io::movie_child {

struct Launch {
  std::filesystem::path program;
  std::vector<std::string> args;  // after the program (and after the progress prefix)
  std::string start_line;         // first line of the error when the child cannot start
  std::string stage;
  std::string input;  // shown in messages
  std::chrono::milliseconds timeout{0};
  std::chrono::milliseconds stall_limit{0};
  StopFlag stop = nullptr;
  RunProgress progress;
  bool progress_file = true;    // give the child "-progress file:... -nostats" first
  bool capture_stdout = false;  // keep the child's standard output
};

struct Outcome {
  RunOutput output;
  std::string stdout_text;  // with capture_stdout
};

Result<Outcome> supervise(const Launch& launch);

// "a signal" when the wait status says the child was killed, else its exit code.
std::string status_text(int status);
bool is_executable_file(const std::filesystem::path& path);
// Fails unless the encoder's path is an existing regular file.
Status require_program(const std::filesystem::path& program);

}  // namespace rw_io::movie_child
