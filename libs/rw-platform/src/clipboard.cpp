#include "rw/platform/clipboard.hpp"

#include <span>

#include "rw/core/text.hpp"
#include "util/child_process.hpp"

namespace rw_platform {

namespace {

using detail::ChildRun;

struct Tool {
  const char* name;
  std::vector<std::string> argv;
};

// The outcome of one tool as a failure, or none when it served.
std::optional<ToolFailure> failure_of(const char* tool, const ChildRun& run) {
  if (run.succeeded()) return std::nullopt;
  ToolFailure f;
  f.tool = tool;
  f.detail = run.error;
  switch (run.outcome) {
    case ChildRun::Outcome::Exited:
      f.kind = ToolFailure::Kind::ExitStatus;
      f.exit_code = run.exit_code;
      f.signal = run.signal;
      break;
    case ChildRun::Outcome::NotStarted: f.kind = ToolFailure::Kind::NotStarted; break;
    case ChildRun::Outcome::WriteFailed: f.kind = ToolFailure::Kind::WriteFailed; break;
    case ChildRun::Outcome::ReadFailed: f.kind = ToolFailure::Kind::ReadFailed; break;
    case ChildRun::Outcome::WaitFailed: f.kind = ToolFailure::Kind::WaitFailed; break;
    case ChildRun::Outcome::TimedOut: f.kind = ToolFailure::Kind::TimedOut; break;
    case ChildRun::Outcome::OutputTooLarge: f.kind = ToolFailure::Kind::OutputTooLarge; break;
  }
  return f;
}

// Runs the tools in order until one exits with status 0: its name and run,
// and the failures of those before it.
struct Search {
  std::optional<std::string> tool;
  ChildRun run;
  std::vector<ToolFailure> failures;
};

Search first_that_serves(std::span<const Tool> tools, const detail::ChildSpec& common) {
  Search out;
  for (const Tool& tool : tools) {
    detail::ChildSpec spec = common;
    spec.argv = tool.argv;
    spec.timeout = std::chrono::seconds(kClipboardToolSeconds);
    out.run = detail::run_child(spec);
    auto failure = failure_of(tool.name, out.run);
    if (!failure) {
      out.tool = tool.name;
      return out;
    }
    out.failures.push_back(std::move(*failure));
  }
  return out;
}

}  // namespace

ClipboardCopy copy_with_tools(std::string_view text) {
  const Tool tools[] = {
      {"wl-copy", {"wl-copy"}},
      {"xclip", {"xclip", "-selection", "clipboard"}},
      {"xsel", {"xsel", "--clipboard", "--input"}},
  };
  detail::ChildSpec spec;
  spec.input = text;
  Search search = first_that_serves(tools, spec);
  return {std::move(search.tool), std::move(search.failures)};
}

ClipboardPaste paste_with_tools(std::size_t text_limit) {
  const Tool tools[] = {
      {"wl-paste", {"wl-paste"}},
      {"xclip", {"xclip", "-selection", "clipboard", "-o"}},
      {"xsel", {"xsel", "--clipboard", "--output"}},
  };
  detail::ChildSpec spec;
  spec.capture_output = true;
  spec.output_limit = text_limit;
  Search search = first_that_serves(tools, spec);
  ClipboardPaste out{std::move(search.tool), {}, std::move(search.failures)};
  if (out.tool) out.text = rw_core::lossy_utf8(search.run.output);
  return out;
}

}  // namespace rw_platform
