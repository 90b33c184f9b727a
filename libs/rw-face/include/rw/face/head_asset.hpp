// HD heads: the modelled face head that replaces a stock game head, its file
// form (a binary glTF container with a private block) and the reader and
// writer of that form.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "rw/core/result.hpp"

namespace rw_face::head_asset {

// The head part a primitive belongs to; its label names it in the file.
struct PartKind {
  enum Value : std::uint8_t { Skin = 0, Hair = 1, Eye = 2, Cornea = 3, Teeth = 4, Mouth = 5, Lashes = 6, Brows = 7 };

  Value value = Skin;

  constexpr PartKind() = default;
  constexpr PartKind(Value v) : value(v) {}

  // "skin", "hair", ... exact, case-sensitive.
  static std::optional<PartKind> from_label(std::string_view label);
  std::string_view label() const;

  friend constexpr bool operator==(PartKind a, PartKind b) { return a.value == b.value; }
};

// One vertex's blendshape delta. Vertices not listed have zero delta.
struct TargetDelta {
  std::uint32_t vertex = 0;
  std::array<float, 3> position{};
  std::array<float, 3> normal{};

  bool operator==(const TargetDelta&) const = default;
};

// One blendshape of a primitive: its position in the face shape list and the
// deltas of the vertices it moves, ascending by vertex.
struct HeadTarget {
  std::size_t shape = 0;
  std::vector<TargetDelta> deltas;

  bool operator==(const HeadTarget&) const = default;
};

// A delta component counts as moving the vertex when its magnitude is above this.
inline constexpr float kDeltaEpsilon = 1e-7f;

// One part's triangle list.
struct HeadPrimitive {
  PartKind part;
  std::vector<std::array<float, 3>> positions;
  std::vector<std::array<float, 3>> normals;
  std::vector<std::array<float, 2>> uvs;
  std::vector<std::array<std::uint16_t, 4>> joints;  // indices into HeadAsset::joints
  std::vector<std::array<float, 4>> weights;         // in the order of `joints`
  std::vector<std::uint32_t> indices;                // three per triangle
  std::vector<HeadTarget> targets;
  std::array<float, 4> base_color{1, 1, 1, 1};
  std::optional<std::uint32_t> base_color_texture;  // index into HeadAsset::textures
  std::optional<std::uint32_t> normal_texture;

  bool operator==(const HeadPrimitive&) const = default;
};

// An RGBA picture, 8 bits per channel, rows top first.
struct HeadTexture {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  bool operator==(const HeadTexture&) const = default;
};

// Which of the host's own triangles the head hides.
struct Hide {
  // Every host triangle whose head weight is at least this, in (0, 1].
  struct HeadWeightMin {
    float value;
    bool operator==(const HeadWeightMin&) const = default;
  };
  // Ranges [submesh, first, count] of host triangles; `host_triangles` is the
  // host's triangle count the ranges were made for.
  struct Triangles {
    std::vector<std::array<std::uint32_t, 3>> ranges;
    std::optional<std::uint32_t> host_triangles;
    bool operator==(const Triangles&) const = default;
  };

  std::variant<HeadWeightMin, Triangles> form;

  bool operator==(const Hide&) const = default;
};

struct HeadAsset {
  std::string host;                                  // the game head this head replaces
  std::vector<std::string> joints;                   // skin order, trimmed
  std::vector<std::array<float, 16>> inverse_binds;  // column-major, one per joint
  std::vector<HeadPrimitive> primitives;
  std::vector<HeadTexture> textures;
  std::vector<std::string> skipped_targets;  // target names outside the face shape list, first met first
  Hide hide;

  std::size_t vertex_count() const;
  std::size_t triangle_count() const;
  // The shape positions any target carries, ascending, each once.
  std::vector<std::size_t> shapes() const;
  // Every joint name must be one of the bone names, ASCII case ignored.
  rw_core::Status check_joints(std::span<const std::string> bone_names) const;

  bool operator==(const HeadAsset&) const = default;
};

// Reads a head file; every refusal is kind schema, "face head: " and the rule broken.
rw_core::Result<HeadAsset> read_glb(std::span<const std::uint8_t> bytes);

// The PNG codec of head textures: any PNG read as RGBA with 8 bits per channel,
// and RGBA written as it stands.
rw_core::Result<HeadTexture> decode_png(std::span<const std::uint8_t> png);
rw_core::Result<std::vector<std::uint8_t>> encode_png(const HeadTexture& texture);

// glTF component types.
inline constexpr std::uint32_t kSignedByte = 5120;
inline constexpr std::uint32_t kUnsignedByte = 5121;
inline constexpr std::uint32_t kSignedShort = 5122;
inline constexpr std::uint32_t kUnsignedShort = 5123;
inline constexpr std::uint32_t kUnsignedInt = 5125;
inline constexpr std::uint32_t kFloat = 5126;

// How `write` encodes vertex data: plain floats (file version 1), or packed
// normalised integers with the two delta ranges (file version 2).
struct Packing {
  bool packed = false;
  float position_range = 1;
  float normal_range = 1;
};

// Values divided by the range and stored as normalised integers of the
// component type (signed or unsigned byte or short), little-endian.
std::vector<std::uint8_t> quantise(std::span<const float> values, std::uint32_t component_type, float range);

rw_core::Result<std::vector<std::uint8_t>> write(const HeadAsset& asset, const Packing& packing);
// The plain encoding.
rw_core::Result<std::vector<std::uint8_t>> write_glb(const HeadAsset& asset);
// The packed encoding, its delta ranges taken from the largest deltas.
rw_core::Result<std::vector<std::uint8_t>> write_glb_packed(const HeadAsset& asset);

}  // namespace rw_face::head_asset
