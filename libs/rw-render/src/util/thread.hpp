// Naming threads as debuggers and the process's task list show them.
#pragma once

#include <pthread.h>

#include <string>
#include <string_view>
#include <thread>

namespace rw_render::util {

// Names the thread from its creator, so the name stands before the thread
// runs. The system keeps at most 15 bytes of a name; longer names are cut.
inline void name_thread(std::thread& thread, std::string_view name) {
  const std::string cut(name.substr(0, 15));
  pthread_setname_np(thread.native_handle(), cut.c_str());
}

}  // namespace rw_render::util
