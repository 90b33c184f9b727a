// The one form of every refusal of a head file.
#pragma once

#include <string>

#include "rw/core/error.hpp"

namespace rw_face::head_asset {

inline rw_core::Error bad(std::string_view message) {
  return rw_core::Error(rw_core::ErrorKind::Schema, "face head: " + std::string(message));
}

}  // namespace rw_face::head_asset
