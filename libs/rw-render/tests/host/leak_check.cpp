// The CPU driver compiles pipelines into code the leak checker cannot unwind
// through, and keeps a few allocations there for the life of the process.
// A test process that opened a device for drawing skips the exit-time leak
// check (each test runs in its own process, so every other test keeps it).
#include "gpu_fixture.hpp"

namespace host_test {
bool g_device_opened = false;
}

extern "C" int __lsan_is_turned_off() { return host_test::g_device_opened ? 1 : 0; }
