#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rw/assets/bor.hpp"
#include "rw/core/text.hpp"

namespace rw_assets {

std::variant<BorForest, std::vector<std::string>> BorForest::build(const std::vector<BorBone>& bones) {
  const std::size_t n = bones.size();
  std::vector<std::string> problems;
  auto bone = [&bones](std::size_t i) { return rw_core::cat("bone ", i, " ('", bones[i].name, "')"); };

  BorForest forest;
  forest.parents.assign(n, std::nullopt);
  forest.children.assign(n, {});
  for (std::size_t i = 0; i < n; ++i) {
    const auto& f = bones[i].parent;
    if (!f) {
      problems.push_back(bone(i) + " has no F record, so its place in the forest is unknown");
    } else if (*f < -1) {
      problems.push_back(rw_core::cat(bone(i), ": F = ", *f, " is neither -1 nor a bone index"));
    } else if (*f >= 0 && static_cast<std::uint64_t>(*f) >= n) {
      problems.push_back(rw_core::cat(bone(i), ": F = ", *f, " is outside [0, ", n, ")"));
    } else if (*f >= 0) {
      forest.parents[i] = static_cast<std::size_t>(*f);
    }
  }
  for (std::size_t i = 0; i < n; ++i)
    if (forest.parents[i]) forest.children[*forest.parents[i]].push_back(i);

  // Each walk climbs the parent links until it leaves the tree or meets a bone
  // seen before; meeting a bone of the same walk closes a cycle.
  enum class Mark : std::uint8_t { Unvisited, OnWalk, Done };
  std::vector<Mark> marks(n, Mark::Unvisited);
  std::vector<std::size_t> walk;
  for (std::size_t i = 0; i < n; ++i) {
    if (marks[i] != Mark::Unvisited) continue;
    walk.clear();
    std::optional<std::size_t> at = i;
    while (at && marks[*at] == Mark::Unvisited) {
      marks[*at] = Mark::OnWalk;
      walk.push_back(*at);
      at = forest.parents[*at];
    }
    if (at && marks[*at] == Mark::OnWalk)
      problems.push_back(rw_core::cat(bone(i), ": the F links form a cycle through bone ", *at));
    for (std::size_t b : walk) marks[b] = Mark::Done;
  }

  for (std::size_t i = 0; i < n; ++i)
    if (!forest.parents[i]) forest.roots.push_back(i);

  std::vector<bool> reached(n, false);
  std::vector<std::size_t> stack(forest.roots.begin(), forest.roots.end());
  for (std::size_t r : forest.roots) reached[r] = true;
  while (!stack.empty()) {
    const std::size_t b = stack.back();
    stack.pop_back();
    for (std::size_t c : forest.children[b])
      if (!reached[c]) {
        reached[c] = true;
        stack.push_back(c);
      }
  }
  for (std::size_t i = 0; i < n; ++i)
    if (!reached[i]) {
      problems.push_back(bone(i) + " is not reachable from any root");
      break;
    }

  if (!problems.empty()) return problems;
  return forest;
}

std::variant<BorForest, std::vector<std::string>> BorDocument::forest() const { return BorForest::build(bones()); }

}  // namespace rw_assets
