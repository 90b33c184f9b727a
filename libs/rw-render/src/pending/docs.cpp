// Stand-in for the art store's document reader.
#include "rw/assets/bob.hpp"
#include "rw/render/scene/art.hpp"

namespace rw_render::art {

// PENDING(DOCS): the cached document reader replaces this; until then a clip
// file is parsed straight from the file system on every call.
std::shared_ptr<const rw_assets::BobDocument> Art::bob(std::string_view path) const {
  auto bytes = read(path);
  if (!bytes) return nullptr;
  auto parsed = rw_assets::BobDocument::parse(*bytes);
  if (!parsed) return nullptr;
  return std::make_shared<const rw_assets::BobDocument>(std::move(*parsed));
}

}  // namespace rw_render::art
