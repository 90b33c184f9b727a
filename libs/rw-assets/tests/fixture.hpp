// Test-side writers of the binary formats, built from their byte layouts.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rw/core/result.hpp"

namespace fixture {

struct Bytes {
  std::vector<std::uint8_t> v;

  Bytes& u8(std::uint8_t x) {
    v.push_back(x);
    return *this;
  }
  Bytes& u16(std::uint16_t x) {
    v.push_back(static_cast<std::uint8_t>(x));
    v.push_back(static_cast<std::uint8_t>(x >> 8));
    return *this;
  }
  Bytes& u32(std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
    return *this;
  }
  Bytes& f32(float x) { return u32(std::bit_cast<std::uint32_t>(x)); }
  Bytes& raw(const std::vector<std::uint8_t>& b) {
    v.insert(v.end(), b.begin(), b.end());
    return *this;
  }
  Bytes& text(std::string_view s) {
    v.insert(v.end(), s.begin(), s.end());
    return *this;
  }
  Bytes& zeros(std::size_t n) {
    v.insert(v.end(), n, 0);
    return *this;
  }
  std::size_t size() const { return v.size(); }
};

inline std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

// ---- meshes ----

struct Vertex {
  std::array<float, 3> pos{};
  std::array<float, 3> nrm{0, 0, 1};
  std::array<std::uint8_t, 4> weights{0xFF, 0xFF, 0xFF, 0xFF};
  std::array<float, 2> uv{};
  std::array<std::uint8_t, 4> bones{};
};

// A 206-byte material block with a name at 0 and texture names at 18 and 98.
inline std::vector<std::uint8_t> material_block(std::string_view name = "", std::string_view texture = "",
                                                std::string_view second = "") {
  std::vector<std::uint8_t> b(206, 0);
  for (std::size_t i = 0; i < name.size() && i < 14; ++i) b[i] = static_cast<std::uint8_t>(name[i]);
  for (std::size_t i = 0; i < texture.size(); ++i) b[18 + i] = static_cast<std::uint8_t>(texture[i]);
  for (std::size_t i = 0; i < second.size(); ++i) b[98 + i] = static_cast<std::uint8_t>(second[i]);
  return b;
}

struct Submesh {
  std::vector<Vertex> vertices;
  std::vector<std::array<std::uint16_t, 4>> triangles;
  std::vector<std::uint8_t> material = material_block();
};

inline void put_submesh(Bytes& b, const Submesh& s) {
  b.u16(0x0200).u32(static_cast<std::uint32_t>(s.vertices.size())).u32(static_cast<std::uint32_t>(s.triangles.size()));
  for (const auto& v : s.vertices) {
    for (float f : v.pos) b.f32(f);
    for (float f : v.nrm) b.f32(f);
    for (auto w : v.weights) b.u8(w);
    b.f32(v.uv[0]).f32(v.uv[1]);
    for (auto i : v.bones) b.u8(i);
  }
  for (const auto& t : s.triangles)
    for (auto x : t) b.u16(x);
  b.raw(s.material);
}

inline std::vector<std::uint8_t> msb(const std::vector<Submesh>& subs, std::array<float, 3> lo = {-1, -1, -1},
                                     std::array<float, 3> hi = {1, 1, 1}) {
  Bytes b;
  b.u16(0x0200).u32(static_cast<std::uint32_t>(subs.size()));
  for (const auto& s : subs) put_submesh(b, s);
  for (float f : lo) b.f32(f);
  for (float f : hi) b.f32(f);
  return b.v;
}

// ---- skin palettes ----

inline std::vector<std::uint8_t> bsi(std::uint32_t submeshes, std::uint32_t unknown,
                                     const std::vector<std::uint32_t>& first,
                                     const std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>>& records) {
  Bytes b;
  b.u32(submeshes).u32(unknown).u32(static_cast<std::uint32_t>(first.size()));
  for (auto w : first) b.u32(w);
  for (const auto& [prefix, map] : records) {
    b.u32(prefix).u32(static_cast<std::uint32_t>(map.size()));
    for (auto w : map) b.u32(w);
  }
  return b.v;
}

// ---- clips ----

inline void bob_header(Bytes& b, std::uint16_t bones, std::uint16_t version = 0x0100) {
  b.u16(version).u16(bones).u32(0xDEADBEEF).u16(0x1234).f32(0.75f);
}

// A record with `keys` keys of `width` value floats and its time.
inline void bob_record(Bytes& b, float duration, std::uint32_t keys, int width, std::uint32_t type = 3) {
  b.f32(duration).u32(type).u32(keys);
  for (std::uint32_t k = 0; k < keys; ++k) {
    for (int i = 0; i < width; ++i) b.f32(static_cast<float>(k * 10 + i));
    b.f32(static_cast<float>(k) * 0.5f);
  }
}

inline void bob_descriptor(Bytes& b, std::uint32_t word = 0, float value = 1.0f) { b.u32(word).f32(value); }

// A clip of `bones` tracks, each with `keys` keys per record.
inline std::vector<std::uint8_t> bob(std::uint16_t bones, std::uint32_t keys, float duration = 2.0f) {
  Bytes b;
  bob_header(b, bones);
  for (std::uint16_t i = 0; i < bones; ++i) {
    bob_record(b, duration, keys, 4);
    bob_descriptor(b);
    bob_record(b, duration, keys, 3);
    if (i + 1 < bones) bob_descriptor(b);
  }
  return b.v;
}

// One file that a reader must refuse, with the error's kind and lines.
struct ErrorCase {
  const char* name;
  std::vector<std::uint8_t> file;
  rw_core::ErrorKind kind;
  std::vector<std::string> lines;
};

// The error's kind and lines, for one-line comparisons.
template <class T>
std::pair<rw_core::ErrorKind, std::vector<std::string>> failure(const rw_core::Result<T>& r) {
  if (r.ok()) return {rw_core::ErrorKind::Internal, {"<succeeded>"}};
  return {r.error().kind(), r.error().context()};
}

// ---- glTF containers ----

inline constexpr std::uint32_t kJson = 0x4E4F534A;
inline constexpr std::uint32_t kBin = 0x004E4942;

struct Chunk {
  std::uint32_t type;
  std::vector<std::uint8_t> data;
};

// A container of the given chunks; `declared` overrides the header's length.
inline std::vector<std::uint8_t> glb(const std::vector<Chunk>& chunks, std::optional<std::uint32_t> declared = {},
                              std::uint32_t version = 2) {
  Bytes body;
  for (const auto& c : chunks) body.u32(static_cast<std::uint32_t>(c.data.size())).u32(c.type).raw(c.data);
  Bytes b;
  b.text("glTF").u32(version).u32(declared.value_or(static_cast<std::uint32_t>(12 + body.size()))).raw(body.v);
  return b.v;
}

}  // namespace fixture
