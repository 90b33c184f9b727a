#include "rw/ui/art/asset_source.hpp"

#include "rw/io/casefs.hpp"

namespace rw_ui {

bool AssetSource::overridden(std::string_view) const { return false; }

std::vector<Bytes> AssetSource::copies(std::string_view path) const {
  std::vector<Bytes> out;
  if (auto bytes = read(path)) out.push_back(std::move(*bytes));
  return out;
}

std::optional<Bytes> DirSource::read(std::string_view path) const { return rw_io::casefs::read(root_, path); }

namespace detail {

std::optional<Bytes> read_overlay_folders(const std::vector<std::filesystem::path>& folders, std::string_view prefix,
                                          std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (!file.starts_with(prefix)) return std::nullopt;
  for (const std::filesystem::path& folder : folders) {
    if (auto bytes = rw_io::casefs::read(folder, path)) return bytes;
  }
  return std::nullopt;
}

}  // namespace detail

}  // namespace rw_ui
