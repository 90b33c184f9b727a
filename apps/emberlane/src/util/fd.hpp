// Small helpers over POSIX descriptors shared by the spine's modules.
#pragma once

#include <string>
#include <string_view>

namespace emberlane::util {

// Writes all bytes, retrying after interruptions and short writes; false on
// the first other failure (errno tells why). Async-signal-safe.
bool write_all(int fd, std::string_view bytes) noexcept;

// The system's text for an errno value.
std::string errno_text(int err);

}  // namespace emberlane::util
