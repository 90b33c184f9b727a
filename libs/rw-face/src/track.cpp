#include "rw/face/track.hpp"

#include <array>

namespace rw_face::track {

namespace {
constexpr std::array<std::string_view, Class::count> kLabels = {
    "rest", "MBP", "FV", "TH", "TDN", "L", "SZ", "SH", "KG", "R", "W", "AA", "AE", "EH", "IY", "OH", "UW", "ER",
};
}  // namespace

std::string_view Class::label() const { return value < kLabels.size() ? kLabels[value] : std::string_view(); }

}  // namespace rw_face::track
