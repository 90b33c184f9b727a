#include "rw/platform/clipboard.hpp"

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

}  // namespace

ClipboardCopy copy_with_tools(std::string_view text) {
  const Tool tools[] = {
      {"wl-copy", {"wl-copy"}},
      {"xclip", {"xclip", "-selection", "clipboard"}},
      {"xsel", {"xsel", "--clipboard", "--input"}},
  };
  ClipboardCopy out;
  for (const Tool& tool : tools) {
    detail::ChildSpec spec;
    spec.argv = tool.argv;
    spec.input = text;
    spec.timeout = std::chrono::seconds(kClipboardToolSeconds);
    auto failure = failure_of(tool.name, detail::run_child(spec));
    if (!failure) {
      out.tool = tool.name;
      return out;
    }
    out.failures.push_back(std::move(*failure));
  }
  return out;
}

ClipboardPaste paste_with_tools() {
  const Tool tools[] = {
      {"wl-paste", {"wl-paste"}},
      {"xclip", {"xclip", "-selection", "clipboard", "-o"}},
      {"xsel", {"xsel", "--clipboard", "--output"}},
  };
  ClipboardPaste out;
  for (const Tool& tool : tools) {
    detail::ChildSpec spec;
    spec.argv = tool.argv;
    spec.capture_output = true;
    spec.timeout = std::chrono::seconds(kClipboardToolSeconds);
    spec.output_limit = kClipboardTextLimit;
    ChildRun run = detail::run_child(spec);
    auto failure = failure_of(tool.name, run);
    if (!failure) {
      out.tool = tool.name;
      out.text = rw_core::lossy_utf8(run.output);
      return out;
    }
    out.failures.push_back(std::move(*failure));
  }
  return out;
}

}  // namespace rw_platform
