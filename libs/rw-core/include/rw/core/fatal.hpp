// The crash path for failures of the system's own bookkeeping. Readers of
// outside input never come here: they return an Error.
#pragma once

#include <string_view>
#if __has_include(<source_location>)
#include <source_location>
#endif

namespace rw_core {

class Error;

// The place of a call in the source: file, line and column.
#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
// The standard one where the library cannot offer it (clang 14 with
// libstdc++ 12), with the same members the system uses. Its defaults are
// evaluated at the call that leaves them out, as the standard one's are.
class SourceLocation {
 public:
  static constexpr SourceLocation current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                                          unsigned column = __builtin_COLUMN()) noexcept {
    SourceLocation at;
    at.file_ = file;
    at.line_ = line;
    at.column_ = column;
    return at;
  }
  constexpr SourceLocation() noexcept = default;
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr unsigned line() const noexcept { return line_; }
  constexpr unsigned column() const noexcept { return column_; }

 private:
  const char* file_ = "";
  unsigned line_ = 0;
  unsigned column_ = 0;
};
#endif

// A handler the program installs to write its crash report (and an emergency
// save) before the process ends. It receives the message and the place of the
// failing call (a default-constructed place, line 0, when none is known). It
// should not return (returning is allowed: the process then aborts). A handler
// installed over another keeps the one it replaced and calls it; with none
// installed, `standard_fatal_report` is what happens.
using FatalHandler = void (*)(std::string_view message, const SourceLocation& where);

// Installs the handler and returns the previous one (null for the standard
// report). Not thread-safe against concurrent installs; meant for start-up.
FatalHandler set_fatal_handler(FatalHandler handler) noexcept;

// "internal error: MESSAGE at FILE:LINE:COLUMN" on standard error.
void standard_fatal_report(std::string_view message, const SourceLocation& where) noexcept;

[[noreturn]] void fatal(std::string_view message,
                        SourceLocation where = SourceLocation::current()) noexcept;
[[noreturn]] void fatal_unchecked_result(const Error& error,
                                         SourceLocation where = SourceLocation::current()) noexcept;

}  // namespace rw_core
