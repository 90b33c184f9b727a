// Reads a viseme pose library text; a library that reads holds one pose per
// class, in class order, with every value inside its bounds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rw/face/synth.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using rw_face::synth::PoseLibrary;
  auto lib = PoseLibrary::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!lib.ok()) return 0;
  if (lib->classes.size() != rw_face::track::Class::count || !(lib->rest == lib->classes[0])) __builtin_trap();
  for (std::size_t k = 0; k < lib->classes.size(); ++k) {
    const auto& pose = lib->classes[k];
    if (pose.class_.value != k || !(pose.jaw >= 0 && pose.jaw <= 1) || !(pose.rise >= 0.001f && pose.rise <= 0.4f))
      __builtin_trap();
    for (std::size_t i = 0; i < pose.shapes.size(); ++i) {
      const auto& [shape, weight] = pose.shapes[i];
      if (shape >= rw_face::synth::kShapeCount || !(weight >= 0 && weight <= 1)) __builtin_trap();
      if (i > 0 && pose.shapes[i - 1].first >= shape) __builtin_trap();
    }
  }
  return 0;
}
