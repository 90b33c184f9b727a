#include "util/thread_name.hpp"

#include <pthread.h>

#include <string>

namespace rw_render::util {

void set_thread_name(std::string_view name) {
  const std::string cut(name.substr(0, 15));
  pthread_setname_np(pthread_self(), cut.c_str());
}

}  // namespace rw_render::util
