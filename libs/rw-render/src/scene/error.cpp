#include "rw/render/scene/error.hpp"

#include <vector>

#include "rw/core/text.hpp"
#include "util/path.hpp"

namespace rw_render::error {

Cause::Cause(std::error_code os) : text_(rw_core::cat(os.message(), " (os error ", os.value(), ")")) {}

rw_core::Error err(rw_core::ErrorKind kind, std::string text) { return rw_core::Error(kind, std::move(text)); }

rw_core::Error path_err(rw_core::ErrorKind kind, const std::filesystem::path& path, const Cause& cause) {
  return rw_core::Error(kind, std::vector<std::string>{util::path_text(path), cause.text()});
}

}  // namespace rw_render::error
