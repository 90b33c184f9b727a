#include "rw/assets/msb.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "rw/core/debug.hpp"
#include "rw/core/le.hpp"
#include "rw/core/text.hpp"
#include "text_util.hpp"

namespace rw_assets {

namespace le = rw_core::le;

using rw_core::cat;
using rw_core::hex;
using rw_core::hex_padded;

namespace {

constexpr std::size_t kVertexSize = 40;
constexpr std::size_t kTriangleSize = 8;
constexpr std::size_t kSmallestSubmesh = 10 + kMaterialBlockSize;
constexpr std::size_t kInitialReserve = 4096;

bool printable(std::uint8_t b) { return b >= 0x20 && b <= 0x7E; }

// Printable bytes from `from` up to the first other byte, at most `limit`.
std::string printable_run(ByteView block, std::size_t from, std::size_t limit) {
  std::string out;
  for (std::size_t i = from; i < block.size() && out.size() < limit && printable(block[i]); ++i)
    out += static_cast<char>(block[i]);
  return out;
}

MeshVertex decode_vertex(ByteView b) {
  MeshVertex v;
  for (std::size_t k = 0; k < 3; ++k) {
    v.position[k] = le::f32(b, 4 * k);
    v.normal[k] = le::f32(b, 12 + 4 * k);
  }
  for (std::size_t k = 0; k < 4; ++k) {
    v.bone_weights[k] = b[24 + k];
    v.bone_indices[k] = b[36 + k];
  }
  v.uv[0] = le::f32(b, 28);
  v.uv[1] = le::f32(b, 32);
  return v;
}

std::string show_vec(const Vec3& v) {
  std::string out;
  rw_core::debug::fmt(out, std::vector<float>(v.begin(), v.end()));
  return out;
}

Result<SubMesh> read_submesh(rw_io::Cursor& c, std::size_t i) {
  const std::size_t at = c.pos();
  auto tag = c.u16();
  if (!tag.ok()) return std::move(tag).error().context(cat("msb submesh ", i, " tag at offset 0x", hex(at)));
  if (*tag != kMsbTag)
    return Error(ErrorKind::Parse, cat("msb submesh ", i, " tag 0x", hex_padded(*tag, 4), " at offset 0x", hex(at),
                                       " is not 0x", hex_padded(kMsbTag, 4)));
  auto vcount = c.u32();
  if (!vcount.ok())
    return std::move(vcount).error().context(cat("msb submesh ", i, " vertexCount at offset 0x", hex(at)));
  auto tcount = c.u32();
  if (!tcount.ok())
    return std::move(tcount).error().context(cat("msb submesh ", i, " triangleCount at offset 0x", hex(at)));
  const std::uint32_t V = *vcount;
  const std::uint32_t T = *tcount;
  if (V > kMaxSubmeshVertices)
    return Error(ErrorKind::Limit, cat("msb submesh ", i, " at offset 0x", hex(at), ": vertexCount ", V,
                                       " exceeds the 16-bit index cap ", kMaxSubmeshVertices,
                                       " (the game engine refuses a mesh buffer with an index above 65535)"));
  const std::size_t R = c.remaining();
  if (R / kVertexSize < V)
    return Error(ErrorKind::Parse, cat("msb submesh ", i, ": vertexCount ", V, " needs ",
                                       std::uint64_t{V} * kVertexSize, " bytes but only ", R, " remain"));
  if (R / kTriangleSize < T)
    return Error(ErrorKind::Parse, cat("msb submesh ", i, ": triangleCount ", T, " needs ",
                                       std::uint64_t{T} * kTriangleSize, " bytes but only ", R, " remain"));

  SubMesh sm;
  RW_TRY_ASSIGN(const ByteView vertex_bytes, c.bytes(kVertexSize * V));
  sm.vertices.reserve(V);
  for (std::size_t k = 0; k < V; ++k) sm.vertices.push_back(decode_vertex(vertex_bytes.subspan(kVertexSize * k)));
  sm.triangles.reserve(std::min<std::size_t>(T, kInitialReserve));
  for (std::uint32_t k = 0; k < T; ++k) {
    RW_TRY_ASSIGN(const ByteView raw, c.bytes(kTriangleSize));
    MeshTriangle tri;
    for (std::size_t s = 0; s < 4; ++s) tri[s] = le::u16(raw, 2 * s);
    sm.triangles.push_back(tri);
  }
  RW_TRY_ASSIGN(auto block, c.bytes(kMaterialBlockSize));
  sm.material.assign(block.begin(), block.end());
  return sm;
}

}  // namespace

bool MeshVertex::is_finite() const {
  for (float f : position)
    if (!std::isfinite(f)) return false;
  for (float f : normal)
    if (!std::isfinite(f)) return false;
  return std::isfinite(uv[0]) && std::isfinite(uv[1]);
}

std::optional<std::string> material_name_from_block(ByteView block) {
  std::size_t run = 0;
  for (std::size_t i = 0; i <= block.size(); ++i) {
    if (i < block.size() && printable(block[i])) {
      ++run;
      continue;
    }
    if (run >= 3) return std::string(block.begin() + static_cast<std::ptrdiff_t>(i - run),
                                     block.begin() + static_cast<std::ptrdiff_t>(i));
    run = 0;
  }
  return std::nullopt;
}

std::optional<std::string> material_texture_name_from_block(ByteView block) {
  if (block.size() <= 18) return std::nullopt;
  std::string name = printable_run(block, 18, block.size());
  if (name.empty() || name.size() > 128) return std::nullopt;
  return name;
}

std::optional<std::string> material_second_texture_name_from_block(ByteView block) {
  if (block.size() < 162) return std::nullopt;
  std::string name = printable_run(block, 98, 64);
  if (name.empty()) return std::nullopt;
  return name;
}

void MeshAudit::note(std::string text) {
  if (failures.size() < kCap) {
    failures.push_back(std::move(text));
  } else if (failures.size() == kCap) {
    failures.push_back(cat("\u2026 further failures suppressed (cap ", kCap, ")"));
  }
}

Result<MsbDocument> MsbDocument::parse(ByteView bytes) {
  rw_io::Cursor c(bytes);
  const std::size_t len = bytes.size();
  auto tag = c.u16();
  if (!tag.ok()) return std::move(tag).error().context("msb file header tag").context(cat(len, "-byte file"));
  if (*tag != kMsbTag)
    return Error(ErrorKind::Parse, {cat("msb file tag 0x", hex_padded(*tag, 4), " is not 0x", hex_padded(kMsbTag, 4)),
                                    cat(len, "-byte file")});
  auto count = c.u32();
  if (!count.ok()) return std::move(count).error().context("msb submesh count");
  const std::size_t max = (len < 6 ? 0 : len - 6) / kSmallestSubmesh;
  if (*count > max)
    return Error(ErrorKind::Parse, cat("msb declares ", *count, " submeshes but a ", len,
                                       " byte file cannot hold more than ", max, " (smallest submesh is ",
                                       kSmallestSubmesh, " bytes)"));
  MsbDocument doc;
  doc.submeshes.reserve(std::min<std::size_t>(*count, kInitialReserve));
  for (std::uint32_t i = 0; i < *count; ++i) {
    RW_TRY_ASSIGN(auto sm, read_submesh(c, i));
    doc.submeshes.push_back(std::move(sm));
  }
  const std::size_t trailer = c.pos();
  for (float* f : {&doc.bounds_min[0], &doc.bounds_min[1], &doc.bounds_min[2], &doc.bounds_max[0],
                   &doc.bounds_max[1], &doc.bounds_max[2]}) {
    RW_TRY_ASSIGN(*f, c.f32());
  }
  if (!c.at_end())
    return Error(ErrorKind::Schema, cat("msb has ", c.remaining(), " trailing bytes after the bounding-box trailer at offset 0x",
                                        hex(trailer)));
  return doc;
}

std::vector<std::uint8_t> MsbDocument::write() const {
  std::size_t size = 30;
  for (const auto& sm : submeshes)
    size += 10 + kVertexSize * sm.vertices.size() + kTriangleSize * sm.triangles.size() + sm.material.size();
  le::Writer w(size);
  w.u16(kMsbTag);
  w.count(submeshes.size());
  for (const auto& sm : submeshes) {
    w.u16(kMsbTag);
    w.count(sm.vertices.size());
    w.count(sm.triangles.size());
    for (const auto& v : sm.vertices) {
      for (float f : v.position) w.f32(f);
      for (float f : v.normal) w.f32(f);
      w.bytes(v.bone_weights);
      w.f32(v.uv[0]);
      w.f32(v.uv[1]);
      w.bytes(v.bone_indices);
    }
    for (const auto& t : sm.triangles)
      for (std::uint16_t s : t) w.u16(s);
    w.bytes(sm.material);
  }
  for (float f : bounds_min) w.f32(f);
  for (float f : bounds_max) w.f32(f);
  return w.take();
}

MeshAudit MsbDocument::audit() const {
  MeshAudit a;
  static constexpr const char* kAxes[3] = {"x", "y", "z"};
  for (std::size_t k = 0; k < 3; ++k) {
    const float lo = bounds_min[k];
    const float hi = bounds_max[k];
    if (!std::isfinite(lo) || !std::isfinite(hi)) {
      a.note(cat("bounding box ", kAxes[k], ": non-finite (", show(lo), ", ", show(hi), ")"));
    } else if (lo > hi) {
      a.note(cat("bounding box ", kAxes[k], ": min ", show(lo), " is greater than max ", show(hi)));
    }
  }
  const std::string box = cat("[", show_vec(bounds_min), ", ", show_vec(bounds_max), "]");
  for (std::size_t i = 0; i < submeshes.size(); ++i) {
    const SubMesh& sm = submeshes[i];
    const std::size_t V = sm.vertices.size();
    ++a.submeshes;
    a.vertices += V;
    a.triangles += sm.triangles.size();
    if (sm.material.size() != kMaterialBlockSize)
      a.note(cat("submesh ", i, ": material block is ", sm.material.size(), " bytes, expected ", kMaterialBlockSize));
    if (V > kMaxSubmeshVertices) {
      ++a.over_index_cap;
      a.note(cat("submesh ", i, ": vertexCount ", V, " exceeds the 16-bit index cap ", kMaxSubmeshVertices));
    }
    if (sm.material_name()) {
      ++a.named_materials;
    } else {
      ++a.unnamed_materials;
    }
    for (std::size_t j = 0; j < V; ++j) {
      const MeshVertex& v = sm.vertices[j];
      if (!v.is_finite()) a.note(cat("submesh ", i, " vertex ", j, ": non-finite float in position, normal or uv"));
      bool inside = true;
      for (std::size_t k = 0; k < 3; ++k)
        inside = inside && bounds_min[k] <= v.position[k] && v.position[k] <= bounds_max[k];
      if (!inside) {
        ++a.outside_bounds;
        a.note(cat("submesh ", i, " vertex ", j, ": position ", show_vec(v.position), " is outside the bounding box ",
                   box));
      }
    }
    for (std::size_t t = 0; t < sm.triangles.size(); ++t) {
      const MeshTriangle& tri = sm.triangles[t];
      bool valid = true;
      for (std::size_t s = 0; s < 3; ++s) {
        if (tri[s] >= V) {
          a.note(cat("submesh ", i, " triangle ", t, ": index ", tri[s], " (slot ", s, ") >= vertexCount ", V));
          valid = false;
          break;
        }
      }
      if (!valid) continue;
      const Vec3& pa = sm.vertices[tri[0]].position;
      const Vec3& pb = sm.vertices[tri[1]].position;
      const Vec3& pc = sm.vertices[tri[2]].position;
      const Vec3& n = sm.vertices[tri[0]].normal;
      const float e1x = pb[0] - pa[0], e1y = pb[1] - pa[1], e1z = pb[2] - pa[2];
      const float e2x = pc[0] - pa[0], e2y = pc[1] - pa[1], e2z = pc[2] - pa[2];
      const float fx = e1y * e2z - e1z * e2y;
      const float fy = e1z * e2x - e1x * e2z;
      const float fz = e1x * e2y - e1y * e2x;
      const float d = (fx * n[0] + fy * n[1]) + fz * n[2];
      if (d > 0) {
        ++a.winding_with_normal;
      } else if (d < 0) {
        ++a.winding_against_normal;
      } else {
        ++a.winding_degenerate;
      }
    }
  }
  return a;
}

std::uint64_t MsbDocument::vertex_count() const {
  std::uint64_t n = 0;
  for (const auto& sm : submeshes) n += sm.vertices.size();
  return n;
}

std::uint64_t MsbDocument::triangle_count() const {
  std::uint64_t n = 0;
  for (const auto& sm : submeshes) n += sm.triangles.size();
  return n;
}

std::optional<std::string> MsbDocument::material_name(std::size_t submesh) const {
  if (submesh >= submeshes.size()) return std::nullopt;
  return submeshes[submesh].material_name();
}

std::optional<std::string> MsbDocument::material_texture_name(std::size_t submesh) const {
  if (submesh >= submeshes.size()) return std::nullopt;
  return submeshes[submesh].material_texture_name();
}

std::optional<std::string> MsbDocument::material_second_texture_name(std::size_t submesh) const {
  if (submesh >= submeshes.size()) return std::nullopt;
  return submeshes[submesh].material_second_texture_name();
}

}  // namespace rw_assets
