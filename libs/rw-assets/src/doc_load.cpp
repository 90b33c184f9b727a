// Loading the game's asset documents straight from files, and the mesh
// checks and material values the game reads around them.
#include <cmath>

#include "rw/assets/bob.hpp"
#include "rw/assets/bor.hpp"
#include "rw/assets/bsi.hpp"
#include "rw/assets/msb.hpp"
#include "rw/assets/msh.hpp"
#include "rw/core/le.hpp"
#include "rw/io/file.hpp"

namespace rw_assets {

namespace {

// The whole file, or the Io error "read {path}" with the system's text.
Result<std::vector<std::uint8_t>> read_whole(const std::filesystem::path& path) {
  auto bytes = rw_io::read_file(path);
  if (!bytes) return rw_core::Error(rw_core::ErrorKind::Io, {"read " + path.string(), bytes.error().context().back()});
  return bytes;
}

template <class Doc>
Result<Doc> load_doc(const std::filesystem::path& path) {
  RW_TRY_ASSIGN(auto bytes, read_whole(path));
  return Doc::parse(bytes);
}

std::optional<float> finite_f32_at(const std::vector<std::uint8_t>& block, std::size_t at) {
  if (block.size() < at + 4) return std::nullopt;
  const float v = rw_core::le::f32(block, at);
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace

Result<MshDocument> MshDocument::load(const std::filesystem::path& path) { return load_doc<MshDocument>(path); }
Result<BsiDocument> BsiDocument::load(const std::filesystem::path& path) { return load_doc<BsiDocument>(path); }
Result<BorDocument> BorDocument::load(const std::filesystem::path& path) { return load_doc<BorDocument>(path); }
Result<MsbDocument> MsbDocument::load(const std::filesystem::path& path) { return load_doc<MsbDocument>(path); }
Result<BobDocument> BobDocument::load(const std::filesystem::path& path) { return load_doc<BobDocument>(path); }

std::vector<std::string> MsbDocument::validate() const { return audit().failures; }

std::optional<float> SubMesh::material_tiling_u() const { return finite_f32_at(material, 14); }
std::optional<float> SubMesh::material_second_tiling() const { return finite_f32_at(material, 94); }

}  // namespace rw_assets
