#include "rw/core/fatal.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "rw/core/error.hpp"

namespace rw_core {
namespace {
std::atomic<FatalHandler> g_handler{nullptr};

// How deep this thread is in fatal errors raised while handling fatal errors.
// A handler may meet one more (an emergency save that fails, say); past that
// the process ends without it.
thread_local int t_depth = 0;
constexpr int kMaxDepth = 3;
}  // namespace

FatalHandler set_fatal_handler(FatalHandler handler) noexcept { return g_handler.exchange(handler); }

void standard_fatal_report(std::string_view message, const SourceLocation& where) noexcept {
  if (where.line() == 0) {
    std::fprintf(stderr, "internal error: %.*s\n", static_cast<int>(message.size()), message.data());
  } else {
    std::fprintf(stderr, "internal error: %.*s at %s:%u:%u\n", static_cast<int>(message.size()), message.data(),
                 where.file_name(), static_cast<unsigned>(where.line()), static_cast<unsigned>(where.column()));
  }
  std::fflush(stderr);
}

void fatal(std::string_view message, SourceLocation where) noexcept {
  ++t_depth;
  FatalHandler handler = t_depth <= kMaxDepth ? g_handler.load() : nullptr;
  if (handler) {
    handler(message, where);
  } else {
    standard_fatal_report(message, where);
  }
  std::abort();
}

void fatal_unchecked_result(const Error& error, SourceLocation where) noexcept {
  std::string message = "value taken from a failed result: ";
  message += error.display();
  fatal(message, where);
}

}  // namespace rw_core
