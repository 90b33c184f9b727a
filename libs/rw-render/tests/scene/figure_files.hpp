// Test-side writers of a figure's file set, from the formats' layouts: the
// skeleton text, clips of keyed tracks, and a small two-bone, two-submesh
// figure written to a folder (mesh, skin, skeleton and a one-track clip).
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fixture.hpp"
#include "support.hpp"

namespace figfiles {

struct FileBone {
  std::string name;
  std::optional<int> id;
  std::optional<int> parent;
  std::optional<std::array<float, 7>> pose;  // x, y, z, w, i, j, k
};

// Skeleton text as the game writes it: an AnimData section of bone sections
// with N, Id and F records and a rest key in the first SV section.
inline std::string bor_text(const std::vector<FileBone>& bones) {
  std::string s = "[AnimData]\n{\n";
  for (std::size_t i = 0; i < bones.size(); ++i) {
    const FileBone& b = bones[i];
    s += "  [Bone" + std::to_string(i) + "] {\n    N = \"" + b.name + "\"\n";
    if (b.id) s += "    Id = " + std::to_string(*b.id) + "\n";
    if (b.parent) s += "    F = " + std::to_string(*b.parent) + "\n";
    if (b.pose) {
      const auto& p = *b.pose;
      const auto f = [](float v) { return std::to_string(v); };
      s += "    [SV0] {\n      T = 0\n      P = " + f(p[0]) + ", " + f(p[1]) + ", " + f(p[2]) + "\n      Rre = " +
           f(p[3]) + "\n      Rim = " + f(p[4]) + ", " + f(p[5]) + ", " + f(p[6]) + "\n    }\n";
    }
    s += "  }\n";
  }
  return s + "}\n";
}

// One track of a clip: position keys (time, x, y, z) under identity
// rotation keys at the same times.
struct Track {
  std::vector<std::array<float, 4>> positions;
};

// A clip file of these tracks, each record declaring `duration`.
inline std::vector<std::uint8_t> clip(const std::vector<Track>& tracks, float duration) {
  fixture::Bytes b;
  fixture::bob_header(b, static_cast<std::uint16_t>(tracks.size()));
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const auto& keys = tracks[i].positions;
    b.f32(duration).u32(3).u32(static_cast<std::uint32_t>(keys.size()));
    for (const auto& k : keys) b.f32(1).f32(0).f32(0).f32(0).f32(k[0]);
    fixture::bob_descriptor(b);
    b.f32(duration).u32(3).u32(static_cast<std::uint32_t>(keys.size()));
    for (const auto& k : keys) b.f32(k[1]).f32(k[2]).f32(k[3]).f32(k[0]);
    if (i + 1 < tracks.size()) fixture::bob_descriptor(b);
  }
  return b.v;
}

// A vertex at x along the first axis, fully weighted to local bone 0, or
// unskinned.
inline fixture::Vertex figure_vertex(float x, bool weighted) {
  fixture::Vertex v;
  v.pos = {x, 0, 0};
  if (weighted) v.weights = {255, 0, 0, 0};
  return v;
}

// The two-submesh figure: submesh 0 ("body") with three vertices on local
// bone 0 of palette [1]; submesh 1 ("head") with two of its three vertices
// on local bone 0 of palette [2]. Five weighted vertices in all.
inline std::vector<std::uint8_t> figure_msb() {
  fixture::Submesh body{{figure_vertex(0, true), figure_vertex(0.5f, true), figure_vertex(1, true)},
                        {{0, 1, 2, 0}},
                        fixture::material_block("body", "bodytex")};
  fixture::Submesh head{{figure_vertex(0, true), figure_vertex(0.25f, true), figure_vertex(-0.5f, false)},
                        {{0, 1, 2, 0}},
                        fixture::material_block("head")};
  return fixture::msb({body, head});
}
inline constexpr std::uint64_t kWeightedVertices = 5;

// The skeleton of the figure: "root" (id 1) and "leaf" (id 2) under it.
inline std::string figure_bor() { return bor_text({{"root", 1, -1, std::nullopt}, {"leaf", 2, 0, std::nullopt}}); }

// The skin of the figure: submesh 0 binds bone id 1, submesh 1 bone id 2.
inline std::vector<std::uint8_t> figure_bsi() { return fixture::bsi(2, 0, {1}, {{0, {2}}}); }

// The one-track clip: the root moves from x 0 at 0 s to x 10 at 1 s.
inline std::vector<std::uint8_t> figure_bob() { return clip({{{{{0, 0, 0, 0}}, {{1, 10, 0, 0}}}}}, 1.0f); }

struct FigureFiles {
  std::filesystem::path mesh;
  std::filesystem::path skin;
  std::filesystem::path skeleton;
  std::filesystem::path animation;
};

// Writes the figure's four files into `dir` as hero.msb, hero.bsi, hero.bor
// and hero.bob.
inline FigureFiles write_figure(const std::filesystem::path& dir) {
  FigureFiles f{dir / "hero.msb", dir / "hero.bsi", dir / "hero.bor", dir / "hero.bob"};
  support::write_file(f.mesh, figure_msb());
  support::write_file(f.skin, figure_bsi());
  const std::string bor = figure_bor();
  support::write_file(f.skeleton, {bor.begin(), bor.end()});
  support::write_file(f.animation, figure_bob());
  return f;
}

}  // namespace figfiles
