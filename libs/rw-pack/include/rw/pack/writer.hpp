// Building a whole package in memory from members held as byte buffers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rw/pack/format.hpp"

namespace rw_pack {

struct EntryInput {
  std::string name;                        // any spelling; normalised when built
  std::vector<std::uint8_t> data;          // the original bytes
  std::optional<Compression> compression;  // none: compress from 64 bytes on
};

// The output depends only on the members' names, data and compression
// choices, never on the order in which they were added.
class PackWriter {
 public:
  void add(EntryInput input) { inputs_.push_back(std::move(input)); }
  // The package's bytes; the inputs are released either way.
  PackResult<std::vector<std::uint8_t>> finish() &&;

 private:
  std::vector<EntryInput> inputs_;
};

}  // namespace rw_pack
