// Skeletons, skin bindings and animation clips of the game's figures: the
// skeleton file gives bone names, ids, parents and rest poses; the skin file
// maps each submesh's local bone indices to bone ids; a clip holds one keyed
// track per bone and binds to a skeleton by position (track i drives bone i).
// Sampling, blending and composing are pure functions; a clip's tracks are
// shared read-only between its copies.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "rw/core/result.hpp"
#include "rw/render/scene/math.hpp"

namespace rw_assets {
struct BorDocument;
struct BsiDocument;
struct BobDocument;
}  // namespace rw_assets

namespace rw_render::anim {

using math::Mat4;
using math::Vec3;

// A quaternion, real part first: (w, x, y, z).
using Quat = std::array<float, 4>;

// q / |q|; the identity rotation when the length is not finite or at most 1e-12.
Quat normalized_rotation(const Quat& q);

struct LocalPose {
  Quat rotation{1, 0, 0, 0};
  std::array<float, 3> translation{};

  // T · R: the normalised rotation with the translation in column 3.
  Mat4 matrix() const;

  bool operator==(const LocalPose&) const = default;
};

// Entry i for bone i.
struct Pose {
  std::vector<LocalPose> locals;

  // Entry by entry from a to b by w (clamped to 0..1): rotations blended on
  // the short arc and normalised, translations blended linearly; where only
  // one pose has an entry, that entry as it is.
  static Pose mix(const Pose& a, const Pose& b, float w);

  bool operator==(const Pose&) const = default;
};

struct SkeletonBone {
  std::optional<std::size_t> parent;  // only a valid index below the bone count
  std::string name;
  std::optional<std::uint32_t> id;  // what skin palettes refer to
  std::size_t index = 0;            // position in the file's bone list
  LocalPose reference;              // rest pose; the identity when the file gives none

  bool operator==(const SkeletonBone&) const = default;
};

class Animation;

// Where the local pose of each bone comes from when composing chosen bones.
class LocalSource {
 public:
  // Bone i takes track i sampled at t, else its rest pose, else the identity.
  static LocalSource clip_at(const Animation& clip, float t) { return LocalSource(&clip, t); }
  // Bone i takes its rest pose, else the identity.
  static LocalSource rest() { return LocalSource(nullptr, 0); }

 private:
  LocalSource(const Animation* clip, float t) : clip_(clip), t_(t) {}
  friend struct Skeleton;
  const Animation* clip_;
  float t_;
};

struct Skeleton {
  std::vector<SkeletonBone> bones;  // file order

  static Skeleton from_bor(const rw_assets::BorDocument& document);
  // Reads and converts a skeleton file; a failure is a parse error naming the
  // path, with the reader's error as its cause.
  static rw_core::Result<Skeleton> load(const std::filesystem::path& path);

  std::vector<std::string> bone_names() const;
  // World matrices of a pose, one per bone; bones past the pose's end use
  // their rest pose.
  std::vector<Mat4> world_pose(const Pose& pose) const;
  // World matrices of the rest poses.
  std::vector<Mat4> world_reference() const;
  // One entry per bone: present for each wanted bone below the bone count and
  // each ancestor composed on the way, absent for the others.
  std::vector<std::optional<Mat4>> world_of_bones(std::span<const std::size_t> wanted,
                                                  const LocalSource& source) const;

  bool operator==(const Skeleton&) const = default;
};

// World matrices down a bone tree, one per local pose: the parent of bone j
// counts only when j has an entry in `parents` that is present and below the
// number of poses; every other bone is a root. Each bone is composed once;
// parents that form a loop give each bone of the loop the product along at
// most n + 1 links.
std::vector<Mat4> compose_hierarchy(std::span<const LocalPose> locals,
                                    std::span<const std::optional<std::size_t>> parents);

struct SkinBinding {
  // Per mesh submesh: position k holds the bone id of local bone index k.
  std::vector<std::vector<std::uint32_t>> palettes;

  // The palettes of a skin file for a mesh of `submeshes` submeshes; a schema
  // error when the file describes another number of submeshes.
  static rw_core::Result<SkinBinding> from_bsi(const rw_assets::BsiDocument& document, std::size_t submeshes);

  bool operator==(const SkinBinding&) const = default;
};

// One per mesh vertex: skeleton bone indices and their weights.
struct SkinVertex {
  std::array<std::uint32_t, 4> bones{};
  std::array<float, 4> weights{};

  bool operator==(const SkinVertex&) const = default;
};
static_assert(sizeof(SkinVertex) == 32);

struct AnimTrack {
  std::vector<float> rotation_times;  // ascending, seconds
  std::vector<Quat> rotations;        // as stored
  std::vector<float> position_times;  // ascending, seconds
  std::vector<Vec3> positions;
  std::uint64_t index = 0;  // the track's number in the clip file
  float duration = 0;       // as the file declares it

  // The pose at time t: the last key at or before t (the first before the
  // first key) blended towards the next; the final key as stored.
  LocalPose sample(float t) const;

  bool operator==(const AnimTrack&) const = default;
};

class Animation {
 public:
  std::shared_ptr<const std::vector<AnimTrack>> tracks = std::make_shared<const std::vector<AnimTrack>>();
  float duration = 0;  // seconds

  static Animation from_bob(const rw_assets::BobDocument& document);
  // Reads and converts a clip file; failures as Skeleton::load.
  static rw_core::Result<Animation> load(const std::filesystem::path& path);

  // One entry per track: the track sampled at t.
  Pose pose_at(float t) const;
  // t folded into [0, duration]; 0 for a non-finite t or a clip of no length.
  float looped_time(float t) const;
};

// Whether a clip can drive a skeleton: at least one track and no more tracks
// than bones.
struct AnimationBinding {
  std::size_t tracks = 0;
  std::size_t bones = 0;
  bool ok = false;

  AnimationBinding(std::size_t track_count, std::size_t bone_count)
      : tracks(track_count), bones(bone_count), ok(track_count >= 1 && track_count <= bone_count) {}
};

}  // namespace rw_render::anim
