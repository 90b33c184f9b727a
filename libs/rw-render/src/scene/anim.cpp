#include "rw/render/scene/anim.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "rw/assets/bob.hpp"
#include "rw/assets/bor.hpp"
#include "rw/assets/bsi.hpp"
#include "rw/core/text.hpp"
#include "rw/render/scene/error.hpp"
#include "util/math.hpp"

namespace rw_render::anim {

namespace {

float dot4(const Quat& a, const Quat& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]; }

// a + f · (b − a) on the short arc (b negated when it points away from a),
// normalised.
Quat blend_rotation(const Quat& a, Quat b, float f) {
  if (dot4(a, b) < 0.0f)
    for (float& c : b) c = -c;
  Quat q;
  for (std::size_t k = 0; k < 4; ++k) q[k] = a[k] + f * (b[k] - a[k]);
  return normalized_rotation(q);
}

// The composing walk shared by every bone tree: starting from each bone of
// `starts` whose slot is still empty, climb to the first bone with a filled
// slot or to a root, then compose back down, filling one slot per bone. A
// climb that gathers n + 1 bones has met a loop: the product along those
// links is kept for the starting bone alone and stored once every walk is
// done, so that no other chain builds on it.
template <class ParentOf, class LocalOf, class Starts>
void compose_bones(std::size_t n, ParentOf parent_of, LocalOf local_of, const Starts& starts,
                   std::vector<std::optional<Mat4>>& slots) {
  std::vector<std::size_t> chain;
  std::vector<std::pair<std::size_t, Mat4>> looped;
  for (std::size_t i : starts) {
    if (i >= n || slots[i]) continue;
    chain.clear();
    Mat4 base;
    bool loop = false;
    for (std::size_t b = i;;) {
      if (slots[b]) {
        base = *slots[b];
        break;
      }
      chain.push_back(b);
      const std::optional<std::size_t> parent = parent_of(b);
      if (!parent) break;
      if (chain.size() == n + 1) {
        loop = true;
        break;
      }
      b = *parent;
    }
    if (loop) {
      Mat4 product;
      for (auto it = chain.rbegin(); it != chain.rend(); ++it) product = product * local_of(*it);
      looped.emplace_back(i, product);
      continue;
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      base = base * local_of(*it);
      slots[*it] = base;
    }
  }
  for (const auto& [bone, product] : looped) slots[bone] = product;
}

// A parent link counts only when it names a bone below n.
std::optional<std::size_t> valid_parent(std::optional<std::size_t> parent, std::size_t n) {
  return parent && *parent < n ? parent : std::nullopt;
}

// 0, 1, ..., n − 1 without storing them.
struct AllBones {
  std::size_t n;
  struct It {
    std::size_t i;
    std::size_t operator*() const { return i; }
    It& operator++() {
      ++i;
      return *this;
    }
    bool operator!=(const It& o) const { return i != o.i; }
  };
  It begin() const { return {0}; }
  It end() const { return {n}; }
};

std::vector<Mat4> filled(std::vector<std::optional<Mat4>>&& slots) {
  std::vector<Mat4> out;
  out.reserve(slots.size());
  for (auto& s : slots) out.push_back(s.value_or(Mat4{}));
  return out;
}

// The index of the key that governs time t among the first n keys: the last
// whose time is at most t, or 0 before the first.
std::size_t key_index(const std::vector<float>& times, std::size_t n, float t) {
  std::size_t i = 0;
  if (n > 1 && t >= times[0])
    while (i + 1 < n && t >= times[i + 1]) ++i;
  return i;
}

// The blend factor between key i and key i + 1; 0 for keys closer than 1e-6.
float key_factor(const std::vector<float>& times, std::size_t i, float t) {
  const float gap = times[i + 1] - times[i];
  return gap > 1e-6f ? util::clamp01((t - times[i]) / gap) : 0.0f;
}

}  // namespace

Quat normalized_rotation(const Quat& q) {
  const float len = std::sqrt(dot4(q, q));
  if (!std::isfinite(len) || len <= 1e-12f) return {1, 0, 0, 0};
  return {q[0] / len, q[1] / len, q[2] / len, q[3] / len};
}

Mat4 LocalPose::matrix() const {
  const auto [w, x, y, z] = normalized_rotation(rotation);
  return {{1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y), 0,  //
           2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x), 0,  //
           2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y), 0,  //
           translation[0], translation[1], translation[2], 1}};
}

Pose Pose::mix(const Pose& a, const Pose& b, float w) {
  w = util::clamp01(w);
  const std::size_t n = std::max(a.locals.size(), b.locals.size());
  Pose out;
  out.locals.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (i >= a.locals.size()) {
      out.locals.push_back(b.locals[i]);
    } else if (i >= b.locals.size()) {
      out.locals.push_back(a.locals[i]);
    } else {
      const LocalPose& pa = a.locals[i];
      const LocalPose& pb = b.locals[i];
      LocalPose p;
      p.rotation = blend_rotation(pa.rotation, pb.rotation, w);
      for (std::size_t k = 0; k < 3; ++k) p.translation[k] = pa.translation[k] + w * (pb.translation[k] - pa.translation[k]);
      out.locals.push_back(p);
    }
  }
  return out;
}

Skeleton Skeleton::from_bor(const rw_assets::BorDocument& document) {
  std::vector<rw_assets::BorBone> file_bones = document.bones();
  const std::size_t n = file_bones.size();
  Skeleton out;
  out.bones.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    rw_assets::BorBone& fb = file_bones[i];
    SkeletonBone bone;
    if (fb.parent && *fb.parent >= 0 && static_cast<std::uint64_t>(*fb.parent) < n)
      bone.parent = static_cast<std::size_t>(*fb.parent);
    bone.name = std::move(fb.name);
    bone.id = fb.id;
    bone.index = i;
    if (fb.pose)
      bone.reference = {{fb.pose->rotation_re, fb.pose->rotation_im[0], fb.pose->rotation_im[1], fb.pose->rotation_im[2]},
                        fb.pose->translation};
    out.bones.push_back(std::move(bone));
  }
  return out;
}

rw_core::Result<Skeleton> Skeleton::load(const std::filesystem::path& path) {
  auto document = rw_assets::BorDocument::load(path);
  if (!document) return error::path_err(rw_core::ErrorKind::Parse, path, document.error());
  return from_bor(*document);
}

std::vector<std::string> Skeleton::bone_names() const {
  std::vector<std::string> out;
  out.reserve(bones.size());
  for (const auto& b : bones) out.push_back(b.name);
  return out;
}

std::vector<Mat4> Skeleton::world_pose(const Pose& pose) const {
  const std::size_t n = bones.size();
  std::vector<std::optional<Mat4>> slots(n);
  compose_bones(
      n, [&](std::size_t j) { return valid_parent(bones[j].parent, n); },
      [&](std::size_t j) { return (j < pose.locals.size() ? pose.locals[j] : bones[j].reference).matrix(); },
      AllBones{n}, slots);
  return filled(std::move(slots));
}

std::vector<Mat4> Skeleton::world_reference() const { return world_pose(Pose{}); }

std::vector<std::optional<Mat4>> Skeleton::world_of_bones(std::span<const std::size_t> wanted,
                                                          const LocalSource& source) const {
  const std::size_t n = bones.size();
  std::vector<std::optional<Mat4>> slots(n);
  const std::vector<AnimTrack>* tracks = source.clip_ ? source.clip_->tracks.get() : nullptr;
  compose_bones(
      n, [&](std::size_t j) { return valid_parent(bones[j].parent, n); },
      [&](std::size_t j) {
        if (tracks != nullptr && j < tracks->size()) return (*tracks)[j].sample(source.t_).matrix();
        return bones[j].reference.matrix();
      },
      wanted, slots);
  return slots;
}

std::vector<Mat4> compose_hierarchy(std::span<const LocalPose> locals,
                                    std::span<const std::optional<std::size_t>> parents) {
  const std::size_t n = locals.size();
  std::vector<std::optional<Mat4>> slots(n);
  compose_bones(
      n,
      [&](std::size_t j) { return j < parents.size() ? valid_parent(parents[j], n) : std::nullopt; },
      [&](std::size_t j) { return locals[j].matrix(); }, AllBones{n}, slots);
  return filled(std::move(slots));
}

rw_core::Result<SkinBinding> SkinBinding::from_bsi(const rw_assets::BsiDocument& document, std::size_t submeshes) {
  if (document.submesh_count != submeshes)
    return error::err(rw_core::ErrorKind::Schema, rw_core::cat("the .bsi describes ", document.submesh_count,
                                                               " submeshes but the mesh has ", submeshes));
  SkinBinding out;
  out.palettes.reserve(submeshes);
  for (std::size_t k = 0; k < submeshes; ++k) {
    if (k == 0)
      out.palettes.push_back(document.first_palette);
    else if (k - 1 < document.records.size())
      out.palettes.push_back(document.records[k - 1].map);
    else
      out.palettes.emplace_back();
  }
  return out;
}

LocalPose AnimTrack::sample(float t) const {
  LocalPose out;
  const std::size_t nr = std::min(rotation_times.size(), rotations.size());
  if (nr > 0) {
    const std::size_t i = key_index(rotation_times, nr, t);
    out.rotation = i + 1 == nr ? rotations[i]
                               : blend_rotation(rotations[i], rotations[i + 1], key_factor(rotation_times, i, t));
  }
  const std::size_t np = std::min(position_times.size(), positions.size());
  if (np > 0) {
    const std::size_t i = key_index(position_times, np, t);
    Vec3 p = positions[i];
    if (i + 1 < np) p = p + (positions[i + 1] - p) * key_factor(position_times, i, t);
    out.translation = {p.x, p.y, p.z};
  }
  return out;
}

Animation Animation::from_bob(const rw_assets::BobDocument& document) {
  auto tracks = std::make_shared<std::vector<AnimTrack>>();
  tracks->reserve(document.tracks.size());
  float duration = 0.0f;
  const auto widen = [&](float v) {
    if (std::isfinite(v) && v > duration) duration = v;
  };
  for (const rw_assets::BobTrack& bt : document.tracks) {
    AnimTrack track;
    track.rotation_times.reserve(bt.rotations.size());
    track.rotations.reserve(bt.rotations.size());
    for (const auto& key : bt.rotations) {
      track.rotation_times.push_back(key.time);
      track.rotations.push_back(key.value);
      widen(key.time);
    }
    track.position_times.reserve(bt.positions.size());
    track.positions.reserve(bt.positions.size());
    for (const auto& key : bt.positions) {
      track.position_times.push_back(key.time);
      track.positions.push_back({key.value[0], key.value[1], key.value[2]});
      widen(key.time);
    }
    track.index = bt.bone;
    track.duration = bt.duration;
    if (!std::isnan(bt.duration) && bt.duration > duration) duration = bt.duration;
    tracks->push_back(std::move(track));
  }
  Animation out;
  out.tracks = std::move(tracks);
  out.duration = duration;
  return out;
}

rw_core::Result<Animation> Animation::load(const std::filesystem::path& path) {
  auto document = rw_assets::BobDocument::load(path);
  if (!document) return error::path_err(rw_core::ErrorKind::Parse, path, document.error());
  return from_bob(*document);
}

Pose Animation::pose_at(float t) const {
  Pose out;
  out.locals.reserve(tracks->size());
  for (const AnimTrack& track : *tracks) out.locals.push_back(track.sample(t));
  return out;
}

float Animation::looped_time(float t) const {
  if (!std::isfinite(t) || !(duration > 1e-6f)) return 0.0f;
  return util::clampf(t - std::floor(t / duration) * duration, 0.0f, duration);
}

}  // namespace rw_render::anim
