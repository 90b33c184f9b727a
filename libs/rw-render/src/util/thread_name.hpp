// Names the calling thread for debuggers and profilers.
#pragma once

#include <string_view>

namespace rw_render::util {

// The system keeps at most 15 bytes of a thread's name; a longer name is cut
// to its first 15 bytes rather than refused.
void set_thread_name(std::string_view name);

}  // namespace rw_render::util
