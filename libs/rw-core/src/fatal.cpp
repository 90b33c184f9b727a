#include "rw/core/fatal.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "rw/core/error.hpp"

namespace rw_core {
namespace {
std::atomic<FatalHandler> g_handler{nullptr};
}

FatalHandler set_fatal_handler(FatalHandler handler) noexcept { return g_handler.exchange(handler); }

void fatal(std::string_view message) noexcept {
  std::fprintf(stderr, "internal error: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  if (auto handler = g_handler.exchange(nullptr)) handler(message);
  std::abort();
}

void fatal_unchecked_result(const Error& error) noexcept {
  std::string message = "value taken from a failed result: ";
  message += error.display();
  fatal(message);
}

}  // namespace rw_core
