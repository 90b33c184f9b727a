// HD UI sheets: the check that an HD sheet is the shipped sheet upscaled with
// its alpha, the process-wide counts of what was served and refused, and the
// sheet cache through which loaders on several threads share decoded skin
// textures without keeping them alive.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <variant>

#include "rw/ui/util/string_map.hpp"

namespace rw_ui {

class Texture;

// What a sheet cache knows of one name.
struct SheetSlot {
  struct Empty {};    // nothing yet
  struct Missing {};  // the name yields no texture
  struct Loaded {     // does not keep the texture alive
    std::weak_ptr<const Texture> texture;
  };
  std::variant<Empty, Missing, Loaded> state;
};

class SheetCache {
 public:
  // The texture of `name`: the one a loader sharing this cache still holds,
  // nothing for a name known to be missing, else the result of `load`, which
  // runs while the name's slot is held (a second asker of the same name
  // waits; other names load in parallel).
  std::shared_ptr<const Texture> get(std::string_view name,
                                     const std::function<std::shared_ptr<const Texture>()>& load);

 private:
  struct Slot {
    std::mutex lock;
    SheetSlot slot;
  };
  std::mutex lock_;  // held only to find or insert a slot, never with a slot's lock
  StringMap<std::shared_ptr<Slot>> slots_;
};

// Whether `hd` is `shipped` upscaled by a whole factor of at least 2 with the
// same alpha coverage: at most 2 % of the shipped texels may differ by more
// than 48 from the mean alpha of their block of HD texels.
bool hd_sheet_matches(const Texture& shipped, const Texture& hd);

// HD sheets served and refused in this process.
std::array<std::uint64_t, 2> hd_sheet_counts();
// Milliseconds spent reading, decoding and checking HD sheets, and the
// megatexels decoded.
std::array<double, 4> hd_sheet_cost();

}  // namespace rw_ui
