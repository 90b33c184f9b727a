// Queries of the finished effect library and the tree tests of the
// evaluation. Every index that a script handed over is checked here.
#include <algorithm>
#include <cmath>

#include "rw/render/effects/library.hpp"

namespace rw_render::effects {
namespace {

// Depths of the tree tests, counted from the object asked about (depth 0).
constexpr std::uint32_t kLightDepth = 8;
constexpr std::uint32_t kPaletteDepth = 7;  // the walk stops here
constexpr std::uint32_t kRestrictionDepth = 8;
constexpr std::uint32_t kTrailDepth = 24;

const std::size_t* child_of(const Element& e) {
  const auto* sub = std::get_if<element::SubObject>(&e);
  return sub ? &sub->object : nullptr;
}

std::vector<std::size_t> children(const EffectObject& o) {
  std::vector<std::size_t> out;
  for (const Element& e : o.elements) {
    if (const std::size_t* child = child_of(e)) out.push_back(*child);
  }
  return out;
}

// Whether an object of `start`, or one that sub-objects reach from them at
// most `levels` further down, passes `test`. Breadth first, so every object
// is tested once, at the least depth it is reached at: a tree that reaches
// one object along many ways (or in a cycle) costs no more than its objects.
template <class Test>
bool any_within(const std::vector<EffectObject>& objects, std::vector<std::size_t> start, std::uint32_t levels,
                Test test) {
  std::vector<bool> seen(objects.size(), false);
  std::vector<std::size_t> level = std::move(start);
  std::vector<std::size_t> next;
  for (std::uint32_t l = 0;; ++l) {
    next.clear();
    for (const std::size_t index : level) {
      if (index >= objects.size() || seen[index]) continue;
      seen[index] = true;
      const EffectObject& o = objects[index];
      if (test(o)) return true;
      for (const Element& e : o.elements) {
        if (const std::size_t* child = child_of(e)) next.push_back(*child);
      }
    }
    if (l == levels || next.empty()) return false;
    std::swap(level, next);
  }
}

// Objects the palette walk may visit in one call. The walk counts an object
// once for every way it is reached, so a tree that reaches objects along
// many ways grows with the number of ways; past this many visits the rest
// is left out.
constexpr std::size_t kPaletteVisits = 65'536;

void palette_walk(const EffectLibrary& lib, std::size_t object, std::uint32_t depth, std::array<float, 4>& sum,
                  std::size_t& visits) {
  const EffectObject* o = depth >= kPaletteDepth ? nullptr : lib.object_at(object);
  if (!o || visits == 0) return;
  --visits;
  const movie::Movie* m = lib.movie_at(o->movie);
  const movie::Track* t = m ? lib.track_at(m->colour) : nullptr;
  if (const auto* colour = t ? std::get_if<movie::Colour>(&t->kind) : nullptr) {
    const auto [r, g, b, a] = colour->from;
    const float n = m->particles == 0 ? 1.0f : static_cast<float>(m->particles);
    const float b_plus = std::fmax(b, 0.0f);
    // fmax and fmin leave a NaN component out.
    const float spread = std::fmax(std::fmax(std::fmax(r, g), b_plus) - std::fmin(std::fmin(r, g), b_plus), 0.0f);
    const float w = std::fmax(a, 0.0f) * (std::fmin(spread, 1.0f) * 0.75f + 0.25f) * n;
    sum[0] += std::fmax(r, 0.0f) * w;
    sum[1] += std::fmax(g, 0.0f) * w;
    sum[2] += b_plus * w;
    sum[3] += w;
  }
  for (const Element& e : o->elements) {
    if (const std::size_t* child = child_of(e)) palette_walk(lib, *child, depth + 1, sum, visits);
  }
}

}  // namespace

const EffectObject* EffectLibrary::object_at(std::size_t index) const {
  return index < objects.size() ? &objects[index] : nullptr;
}

const movie::Movie* EffectLibrary::movie_at(std::optional<std::size_t> index) const {
  return index && *index < movies.size() ? &movies[*index] : nullptr;
}

const movie::Track* EffectLibrary::track_at(std::optional<std::size_t> index) const {
  return index && *index < tracks.size() ? &tracks[*index] : nullptr;
}

std::optional<std::size_t> EffectLibrary::script_effect(std::uint32_t id) const {
  const auto it = by_key.find({kNamedEffect, id});
  if (it == by_key.end() || !object_at(it->second)) return std::nullopt;
  return it->second;
}

std::optional<std::size_t> EffectLibrary::named(std::string_view name) const {
  const auto it = effect_names.find(std::string(name));
  return it == effect_names.end() ? std::nullopt : script_effect(it->second);
}

std::optional<std::size_t> EffectLibrary::script_effect_named(std::string_view name) const {
  const auto it = script_effects.find(std::string(name));
  return it == script_effects.end() ? std::nullopt : script_effect(it->second);
}

std::optional<std::size_t> EffectLibrary::lookup(std::uint32_t effect, std::uint32_t id) const {
  for (const std::uint32_t key : {id, std::uint32_t{0}}) {
    const auto it = by_key.find({effect, key});
    if (it != by_key.end() && object_at(it->second)) return it->second;
  }
  return std::nullopt;
}

std::map<std::size_t, std::string> EffectLibrary::saved_names() const {
  std::map<std::size_t, std::string> names;
  for (const auto& [name, id] : effect_names) {
    if (const auto object = script_effect(id)) names.try_emplace(*object, name);
  }
  return names;
}

std::vector<EffectCue> EffectLibrary::object_sounds(std::size_t object) const {
  std::vector<EffectCue> cues;
  const EffectObject* o = object_at(object);
  const movie::Movie* m = o ? movie_at(o->movie) : nullptr;
  if (!m) return cues;
  for (const std::size_t index : m->sound) {
    const movie::Track* t = track_at(index);
    const auto* sound = t ? std::get_if<movie::Sound>(&t->kind) : nullptr;
    if (!sound) continue;
    const auto name = sounds.by_id.find(sound->id);
    if (name == sounds.by_id.end()) continue;
    cues.push_back({name->second, t->low, t->play == movie::kPlayLooped});
  }
  return cues;
}

std::optional<std::array<float, 3>> EffectLibrary::player_colour(std::uint8_t player) const {
  const auto it = player_colours.find(player);
  if (it == player_colours.end()) return std::nullopt;
  return it->second;
}

std::span<const std::size_t> EffectLibrary::unit_attachments(std::uint16_t unit) const {
  const auto it = unit_attachment_lists.find(unit);
  if (it == unit_attachment_lists.end()) return {};
  return it->second;
}

std::span<const std::size_t> EffectLibrary::equipment_effects(std::uint16_t item, std::uint8_t variant) const {
  const auto it = equipment.find({item, variant});
  if (it == equipment.end()) return {};
  return it->second;
}

std::set<std::string> EffectLibrary::meshes_of(std::size_t object) const {
  std::set<std::string> names;
  std::vector<bool> visited(objects.size(), false);
  std::vector<std::size_t> stack{object};
  while (!stack.empty()) {
    const std::size_t index = stack.back();
    stack.pop_back();
    if (index >= objects.size() || visited[index]) continue;
    visited[index] = true;
    for (const Element& e : objects[index].elements) {
      if (const auto* b = std::get_if<element::Billboard>(&e)) names.insert(b->name);
      if (const auto* d = std::get_if<element::Decal>(&e)) names.insert(d->name);
      if (const auto* m = std::get_if<element::Mesh>(&e)) names.insert(m->name);
      if (const std::size_t* child = child_of(e)) stack.push_back(*child);
    }
  }
  return names;
}

bool EffectLibrary::tree_has_light(std::size_t object, std::uint32_t depth) const {
  if (depth > kLightDepth) return false;
  return any_within(objects, {object}, kLightDepth - depth, [](const EffectObject& o) {
    return std::any_of(o.elements.begin(), o.elements.end(),
                       [](const Element& e) { return std::holds_alternative<element::Light>(e); });
  });
}

void EffectLibrary::tree_palette_walk(std::size_t object, std::uint32_t depth, std::array<float, 4>& sum) const {
  std::size_t visits = kPaletteVisits;
  palette_walk(*this, object, depth, sum, visits);
}

bool EffectLibrary::tree_find_restriction(std::size_t object, std::uint32_t mask) const {
  // The object itself is not tested, only what its sub-objects reach.
  const EffectObject* o = object_at(object);
  if (!o) return false;
  return any_within(objects, children(*o), kRestrictionDepth - 1,
                    [mask](const EffectObject& c) { return (c.flags & mask) != 0; });
}

bool EffectLibrary::object_has_global_trail(std::size_t object) const {
  return any_within(objects, {object}, kTrailDepth, [this](const EffectObject& o) {
    const movie::Movie* m = movie_at(o.movie);
    return m && track_at(m->global_trail) && m->global_trail_time > 0;
  });
}

bool EffectLibrary::is_light_halo(std::size_t owner, std::size_t halo) const {
  const EffectObject* h = object_at(halo);
  if (!h || h->elements.size() != 1 || !std::holds_alternative<element::Billboard>(h->elements[0])) return false;
  const EffectObject* o = object_at(owner);
  if (!o) return false;
  const auto is_light = [](const Element& e) { return std::holds_alternative<element::Light>(e); };
  for (const Element& e : o->elements) {
    if (is_light(e)) return true;
    const std::size_t* child = child_of(e);
    if (!child || *child == halo) continue;
    const EffectObject* c = object_at(*child);
    if (c && !c->elements.empty() && std::all_of(c->elements.begin(), c->elements.end(), is_light)) return true;
  }
  return false;
}

}  // namespace rw_render::effects
