// The program's name, version and build identifier, fixed when it is built.
#pragma once

#include <string_view>

namespace emberlane::build {

// "Emberlane"
std::string_view display_name();
// The project's version, "MAJOR.MINOR.PATCH".
std::string_view version();
// The short identifier of the source revision it was built from ("dev" when
// built outside a checkout).
std::string_view build_id();

}  // namespace emberlane::build
