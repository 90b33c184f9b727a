// Timing one WGSL entry point: the pipeline layout and stand-in resources
// come from the front end's reflection of the text.
#pragma once

#include <string>

#include "rw/core/result.hpp"

namespace rw_gpu {
class Device;
}

namespace pipeline_timing {

// Builds the pipeline of `entry` in `text` (a render pipeline with a
// stand-in for the other stage, or a compute pipeline), draws or dispatches
// once and returns the seconds from the pipeline's creation to the end of
// that first use. The front end's own compile is not counted.
rw_core::Result<double> time_wgsl_entry(rw_gpu::Device& device, const std::string& text, const std::string& entry);

}  // namespace pipeline_timing
