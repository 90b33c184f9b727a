// The standard bones that effects hang on: their numbers, the skeleton names
// the scripts may use for them, the scripts' constants and the height (as a
// fraction of the figure's) used where a figure has no posed point.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace rw_render::effects {

struct StandardBone {
  std::uint8_t number;
  std::string_view name;
  std::string_view constant;  // the scripts' kDrwBone name; empty when none
  float default_height;
};

inline constexpr std::size_t kStandardBoneCount = 21;

inline constexpr std::array<StandardBone, kStandardBoneCount> kStandardBones = {{
    {0, "Footsteps", "kDrwBoneRoot", 0.0f},
    {1, "Pelvis", "kDrwBoneMain", 0.5f},
    {2, "Spine1", "kDrwBoneChest", 0.7f},
    {3, "Head", "kDrwBoneHead", 0.88f},
    {4, "Crown", "kDrwBoneCrown", 1.0f},
    {5, "R Hand", "kDrwBoneRightHand", 0.5f},
    {6, "L Hand", "kDrwBoneLeftHand", 0.5f},
    {7, "R Finger1", "kDrwBoneRightPalm", 0.5f},
    {8, "L Finger1", "kDrwBoneLeftPalm", 0.5f},
    {9, "R Finger12", "", 0.5f},
    {10, "L Finger12", "", 0.5f},
    {11, "R Calf", "kDrwBoneRightKnee", 0.27f},
    {12, "L Calf", "kDrwBoneLeftKnee", 0.27f},
    {13, "R Foot", "kDrwBoneRightFoot", 0.03f},
    {14, "L Foot", "kDrwBoneLeftFoot", 0.03f},
    {15, "R UpperArm", "kDrwBoneRightShoulder", 0.8f},
    {16, "L UpperArm", "kDrwBoneLeftShoulder", 0.8f},
    {17, "R ForeArm", "kDrwBoneRightEllbow", 0.62f},
    {18, "L ForeArm", "kDrwBoneLeftEllbow", 0.62f},
    {19, "R Thigh", "kDrwBoneRightThigh", 0.45f},
    {20, "L Thigh", "kDrwBoneLeftThigh", 0.45f},
}};

// The number of the standard bone called `name`: the name is trimmed of white
// space and compared without regard to ASCII case. None for any other name.
std::optional<std::uint8_t> known_bone(std::string_view name);

}  // namespace rw_render::effects
