// The effect library: the game's effect definitions as the renderer keeps
// them, built once by running the game's effect scripts with the engine's
// host functions (particle movies, effect objects and their elements, sound
// names, mesh render modes, player colours, unit attachments, equipment
// effects and the name tables through which the game finds an effect).
// Read only once the load has ended, so it may be read from many threads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "rw/core/result.hpp"
#include "rw/render/effects/movie.hpp"

namespace rw_render::effects {

// Placement bits of EffectObject::flags (the scripts' kDrwCs constants;
// kDrwCsParent is 0).
inline constexpr std::uint32_t kCsWorld = 1;
inline constexpr std::uint32_t kCsBone = 2;
inline constexpr std::uint32_t kCsFloor = 4;
inline constexpr std::uint32_t kCsObject = 8;
inline constexpr std::uint32_t kCsResetRotation = 16;
inline constexpr std::uint32_t kCsAim = 32;
inline constexpr std::uint32_t kCsProjectile = 64;
inline constexpr std::uint32_t kCsSpan = 128;
inline constexpr std::uint32_t kCsSwap = 256;

// The effect number under which the scripts register named effects
// (kGdEffectTest).
inline constexpr std::uint32_t kNamedEffect = 20;

// Budgets of the two interpreter states of a load: statements per script run
// (the count starts again before each run) and the bytes one state may
// allocate, host records that its scripts make included. A script that runs
// away fails with the budget's error and the load goes on.
inline constexpr std::uint64_t kScriptStatementBudget = 10'000'000;
inline constexpr std::uint64_t kStateMemoryBudget = std::uint64_t{512} << 20;

namespace element {
struct Billboard {
  std::string name;  // the art it draws
};
struct Decal {
  std::string name;
};
struct Mesh {
  std::string name;
};
struct SkinAnimated {
  std::string name;
};
struct SubObject {
  std::size_t object = 0;  // index into EffectLibrary::objects, unchecked
};
struct Light {
  float near = 0;
  float far = 4.0f;
  std::array<float, 3> ambient{0, 0, 0};
  std::array<float, 3> directed{1, 1, 1};
};
}  // namespace element

// One part of an effect object; the variant index is the element's tag.
using Element = std::variant<element::Billboard, element::Decal, element::Mesh, element::SkinAnimated,
                             element::SubObject, element::Light>;

// One effect definition: an optional particle movie and its elements.
struct EffectObject {
  std::optional<std::size_t> movie;  // index into EffectLibrary::movies
  std::vector<Element> elements;
  std::uint32_t flags = 0;  // kCs bits
  float bounding_radius = 1.5f;
  std::uint8_t cast_shadow = 0;
  // Below 128 a standard bone number; 128 + i names bone_names[i].
  std::uint8_t bone = 0;
  std::uint8_t bone_source = 0;
};

struct SoundIds {
  std::map<std::string, std::uint32_t> by_name;
  std::map<std::uint32_t, std::string> by_id;
};

// One sound of an effect.
struct EffectCue {
  std::string_view name;  // borrowed from the library's sound table
  float start = 0;        // the sound track's low end
  bool looped = false;    // the track plays looped
};

// Maps a virtual path ("object/object_effect_mesh.lua") to the file's bytes,
// or nothing when there is no such file.
using FileReader = std::function<std::optional<std::vector<std::uint8_t>>(std::string_view path)>;

class EffectLibrary {
 public:
  std::vector<movie::Track> tracks;
  std::vector<movie::Movie> movies;
  std::vector<EffectObject> objects;
  std::vector<std::string> bone_names;  // attachment points, at most 126
  std::vector<std::string> problems;    // in the order they arose
  SoundIds sounds;
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::size_t> by_key;  // (effect, id) → object
  std::map<std::string, std::uint32_t> effect_names;
  std::map<std::string, std::uint32_t> script_effects;
  std::map<std::string, std::uint8_t> mesh_modes;
  std::map<std::uint8_t, std::array<float, 3>> player_colours;
  // unit type → objects; read it through unit_attachments(unit), whose name
  // it cannot share
  std::map<std::uint16_t, std::vector<std::size_t>> unit_attachment_lists;
  std::map<std::pair<std::uint16_t, std::uint8_t>, std::vector<std::size_t>> equipment;

  // Runs the sound script and the effect scripts read through `reader`.
  // Problems in the scripts never fail the load; they end in `problems`. The
  // load fails only when a host table cannot be made.
  static rw_core::Result<EffectLibrary> load(const FileReader& reader);

  // ---- queries; an object, movie or track index out of range is absent ----

  // The object registered under (20, id) for the id of `name` in effect_names.
  std::optional<std::size_t> named(std::string_view name) const;
  // The same through script_effects.
  std::optional<std::size_t> script_effect_named(std::string_view name) const;
  // The object under (20, id); never falls back.
  std::optional<std::size_t> script_effect(std::uint32_t id) const;
  // The object under (effect, id), else under (effect, 0).
  std::optional<std::size_t> lookup(std::uint32_t effect, std::uint32_t id) const;
  // Object → the first name (in name order) of effect_names that reaches it.
  std::map<std::size_t, std::string> saved_names() const;
  // The named sounds of the object's movie, in order.
  std::vector<EffectCue> object_sounds(std::size_t object) const;
  std::optional<std::array<float, 3>> player_colour(std::uint8_t player) const;
  std::span<const std::size_t> unit_attachments(std::uint16_t unit) const;
  std::span<const std::size_t> equipment_effects(std::uint16_t item, std::uint8_t variant) const;
  // The names that the object's tree draws (billboards, decals, meshes).
  std::set<std::string> meshes_of(std::size_t object) const;

  // ---- tree tests for the evaluation ----

  // A Light element in the tree, at most 8 levels below depth 0.
  bool tree_has_light(std::size_t object, std::uint32_t depth) const;
  // Adds the weighted colour of the tree's colour tracks, down to depth 6, to
  // `sum` (r, g, b weighted, then the weight).
  void tree_palette_walk(std::size_t object, std::uint32_t depth, std::array<float, 4>& sum) const;
  // An object below this one, at most 8 levels down, with a flag of `mask`.
  bool tree_find_restriction(std::size_t object, std::uint32_t mask) const;
  // Whether `halo` is a lone billboard that lights `owner`.
  bool is_light_halo(std::size_t owner, std::size_t halo) const;
  // A movie with a global trail in the tree, at most 24 levels down.
  bool object_has_global_trail(std::size_t object) const;

  // The records at an index, or nullptr when it is out of range.
  const EffectObject* object_at(std::size_t index) const;
  const movie::Movie* movie_at(std::optional<std::size_t> index) const;
  const movie::Track* track_at(std::optional<std::size_t> index) const;
};

}  // namespace rw_render::effects
