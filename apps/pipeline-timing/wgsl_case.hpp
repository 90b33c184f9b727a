// Timing one WGSL entry point: the pipeline layout and stand-in resources
// come from the front end's reflection of the text.
#pragma once

#include <string>

#include "rw/core/result.hpp"

namespace rw_gpu {
class Device;
}

namespace pipeline_timing {

struct Timing {
  double seconds = 0;      // wall clock
  double cpu_seconds = 0;  // the process's CPU time over the same span
};

// Builds the pipeline of `entry` in `text` (a render pipeline with a
// stand-in for the other stage, or a compute pipeline), draws or dispatches
// once and returns the seconds from the pipeline's creation to the end of
// that first use, on the wall clock and in CPU time (which a loaded machine
// disturbs less). The front end's own compile is not counted.
rw_core::Result<Timing> time_wgsl_entry(rw_gpu::Device& device, const std::string& text, const std::string& entry);

}  // namespace pipeline_timing
