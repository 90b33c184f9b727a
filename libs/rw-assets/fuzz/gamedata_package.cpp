// A package as a game-data layer and as a mountable folder pack: listing,
// whole and prefix reads, and stored members read in place.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "rw/assets/gamedata.hpp"
#include "rw/assets/gamedata_mount.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(data, data + size);
  auto archive = rw_pack::Archive::open_memory(bytes);
  if (!archive) return 0;
  rw_assets::gamedata::FolderPackSource folder(*archive, "audio/");
  for (const auto& m : folder.entries()) (void)folder.read(m.name);
  rw_assets::gamedata::ArchiveSource layer(std::move(*archive));
  for (const std::string& name : layer.names_under("")) {
    (void)layer.read(name);
    (void)layer.read_prefix(name, 16);
    if (auto stored = layer.archive().open_stored(name)) {
      std::uint8_t buf[7];
      while (true) {
        auto n = stored->read(buf);
        if (!n || *n == 0) break;
      }
      (void)stored->read_all();
    }
  }
  return 0;
}
