// What the syntax trees of both dialects share.
#pragma once

#include <memory>
#include <utility>

namespace rw_lua::tree {

// Releases a node's first operand. Chains of operators and suffixes lean
// on it as long as the text makes them, so they are released one node at a
// time, not by recursion.
template <class Node>
void release_chain(std::unique_ptr<Node>& head) {
  std::unique_ptr<Node> next = std::move(head);
  while (next && next->a) next = std::move(next->a);
}

}  // namespace rw_lua::tree
