#include "rw/face/track.hpp"

#include <array>

namespace rw_face::track {

namespace {
constexpr std::array<std::string_view, Class::count> kLabels = {
    "rest", "MBP", "FV", "TH", "TDN", "L", "SZ", "SH", "KG", "R", "W", "AA", "AE", "EH", "IY", "OH", "UW", "ER",
};

// Viseme codes of the classes, rest first.
constexpr std::array<std::uint8_t, Class::count> kCodes = {0, 1, 2, 2, 10, 10, 3, 4, 10, 10, 9, 5, 6, 6, 7, 8, 9, 6};
}  // namespace

std::string_view Class::label() const { return value < kLabels.size() ? kLabels[value] : std::string_view(); }

Viseme Viseme::of(Class c) { return Viseme{c.value < kCodes.size() ? kCodes[c.value] : std::uint8_t{0}}; }

}  // namespace rw_face::track
