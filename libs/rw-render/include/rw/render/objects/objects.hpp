// The map object and building art of one art store: which meshes each object
// type and building kind draws, which types exist, point-shadow sizes, state
// clips and animated buildings. A plain value; every copy answers the same.
// The loader that reads it from the game's object and building scripts comes
// with the object renderer; until then the art store holds it empty.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace rw_render::objects {

// The mesh names of one object type or building kind, in the order of their
// numeric keys in the entry's mesh table.
struct ObjectArt {
  std::vector<std::string> meshes;
  bool operator==(const ObjectArt&) const = default;
};

// The clip set of an object with a closed and an open state: the mesh that
// was asked for, the (possibly shortened) name under which the skeleton and
// both clips exist, and the open clip's name (the stem followed by "_open").
struct StateClips {
  std::string mesh;
  std::string stem;
  std::string open;
  bool operator==(const StateClips&) const = default;
};

struct ObjectLibrary {
  std::map<std::uint16_t, ObjectArt> objects;
  std::map<std::uint16_t, ObjectArt> buildings;
  std::set<std::uint16_t> object_types;
  std::map<std::uint16_t, float> point_shadows;
  std::map<std::uint16_t, StateClips> state_clips;
  std::map<std::uint16_t, std::vector<std::string>> building_anims;
  bool operator==(const ObjectLibrary&) const = default;
};

}  // namespace rw_render::objects
