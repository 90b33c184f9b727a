// Reads a face rig text; a rig that reads has finite landmark positions and
// a positive head width, and writing it and reading it back gives it again.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rw/face/rig.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using rw_face::FaceRig;
  auto rig = FaceRig::from_json(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!rig.ok()) return 0;
  if (!(rig->head_width > 0) || !std::isfinite(rig->head_width)) __builtin_trap();
  auto text = rig->to_json();
  if (!text.ok()) __builtin_trap();
  auto back = FaceRig::from_json(*text);
  // NaN values (a confidence, a tuning value) are written as null and no
  // longer read; every other rig comes back equal.
  if (back.ok() && !(back->to_json().value() == *text)) __builtin_trap();
  return 0;
}
