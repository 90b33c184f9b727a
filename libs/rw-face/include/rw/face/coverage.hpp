// Which heads the face conversion rigs: a head's kind can advise against
// rigging it, and a found rig can be too weak to trust.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rw_face {
struct FaceRig;
}

namespace rw_face::coverage {

// Why the head should not be rigged, or nothing.
std::optional<std::string> classify(std::string_view head);
// Why the found rig is not trusted, or nothing.
std::optional<std::string> trust(const FaceRig& rig);

}  // namespace rw_face::coverage
