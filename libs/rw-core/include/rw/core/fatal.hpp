// The crash path for failures of the system's own bookkeeping. Readers of
// outside input never come here: they return an Error.
#pragma once

#include <string_view>

namespace rw_core {

class Error;

// A handler the program installs to write its crash report (and an emergency
// save) before the process ends. It receives the message; it must not return
// control to the failing code (returning is allowed: the process then aborts).
using FatalHandler = void (*)(std::string_view message);

// Installs the handler and returns the previous one. Not thread-safe against
// concurrent installs; meant for start-up.
FatalHandler set_fatal_handler(FatalHandler handler) noexcept;

[[noreturn]] void fatal(std::string_view message) noexcept;
[[noreturn]] void fatal_unchecked_result(const Error& error) noexcept;

}  // namespace rw_core
