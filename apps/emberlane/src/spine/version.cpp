#include "spine/version.hpp"

#include "emberlane/build_info.hpp"

namespace emberlane::build {

std::string_view display_name() { return "Emberlane"; }
std::string_view version() { return EMBERLANE_VERSION; }
std::string_view build_id() { return EMBERLANE_BUILD_ID; }

}  // namespace emberlane::build
