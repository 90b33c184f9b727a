#include "rw/render/environment/swing_kind.hpp"

#include <span>
#include <string>

#include "rw/core/text.hpp"

namespace rw_render {

namespace {

constexpr std::string_view kBare[] = {"dead",   "leafless", "wither", "dried", "bare",    "stub",   "stump",
                                      "log",    "bald",     "burned", "burnt", "chopped", "treecut"};
constexpr std::string_view kBroadleaf[] = {"oak", "beech", "elm", "maple", "poplar", "birch"};
constexpr std::string_view kConifer[] = {"pine", "fir", "spruce", "conif", "cedar"};
constexpr std::string_view kPlant[] = {"bush", "shrub", "reed",   "fern",    "flower", "grass", "herb",  "wheat",
                                       "berry", "vine", "leaves", "plant",   "foliage", "hedge", "lenya"};
constexpr std::string_view kTree[] = {"tree"};

struct WordList {
  SwingKind::Value kind;
  std::span<const std::string_view> words;
};

// Tested in this order; the first list with a word inside the name decides,
// so "treecut" is bare wood before it is a tree, and a pine bush a conifer.
constexpr WordList kLists[] = {
    {SwingKind::Bare, kBare},   {SwingKind::Broadleaf, kBroadleaf}, {SwingKind::Conifer, kConifer},
    {SwingKind::Plant, kPlant}, {SwingKind::Broadleaf, kTree},
};

}  // namespace

SwingKind SwingKind::of_name(std::string_view name) {
  const std::string lower = rw_core::ascii_lower(name);
  for (const WordList& list : kLists)
    for (std::string_view word : list.words)
      if (lower.find(word) != std::string::npos) return list.kind;
  return Plant;
}

}  // namespace rw_render
