// Skeletons: des text whose AnimData section lists the bones with their
// names, ids, parent links, rest poses and vertex bindings.
#pragma once

#include <filesystem>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "rw/assets/des.hpp"

namespace rw_assets {

struct BorVertexBinding {
  std::uint32_t index = 0;
  std::array<float, 3> position{};
  float weight = 0;
};

// Rotation is the quaternion with real part rotation_re and vector part rotation_im.
struct BorPose {
  float t = 0;
  std::array<float, 3> translation{};
  float rotation_re = 0;
  std::array<float, 3> rotation_im{};
};

struct BorBone {
  std::string name;
  std::vector<BorVertexBinding> bindings;
  std::optional<std::uint32_t> id;
  std::optional<std::int32_t> parent;  // index among the bones; -1 for a root
  std::optional<BorPose> pose;

  // Nothing when the section holds no quoted name.
  static std::optional<BorBone> read(const DesBlock& section);
};

namespace bor {
std::optional<std::array<float, 3>> vec3(const DesRecord& record);
}  // namespace bor

// The bones' parent links as a checked forest (several roots are allowed).
struct BorForest {
  std::vector<std::optional<std::size_t>> parents;  // one per bone
  std::vector<std::size_t> roots;                   // ascending
  std::vector<std::vector<std::size_t>> children;   // one ascending list per bone

  // The forest, or every problem of the links as text lines: bones without
  // or with a bad F record, each cycle once, and the first unreachable bone.
  static std::variant<BorForest, std::vector<std::string>> build(const std::vector<BorBone>& bones);
};

struct BorDocument {
  DesDocument des;  // its root holds a section named "AnimData"

  static Result<BorDocument> parse(ByteView bytes);
  // Reads the whole file and parses it; "read {path}" and the system's text
  // when it cannot be read.
  static Result<BorDocument> load(const std::filesystem::path& path);
  // The readable bones in order; a bone's place here is its index.
  std::vector<BorBone> bones() const;
  // One entry per section of AnimData; nothing where the name is not quoted.
  std::vector<std::optional<std::string>> bone_names() const;
  // The forest of bones(); no AnimData section gives an empty forest.
  std::variant<BorForest, std::vector<std::string>> forest() const;
};

}  // namespace rw_assets
