// The portrait cameras of the game's models, read from "data/camera.des" and
// turned into the engine's axes, and the one table the process keeps of them.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "rw/ui/util/string_map.hpp"

namespace rw_ui {

struct ModelCamera {
  std::array<float, 3> eye{};     // camera position
  std::array<float, 3> target{};  // the point looked at

  bool operator==(const ModelCamera&) const = default;
};

// Model name (exact case) to camera.
class ModelCameras {
 public:
  // Reads the file's text; what it cannot read is skipped, so it never fails.
  static ModelCameras parse(std::string_view text);

  const ModelCamera* find(std::string_view name) const;
  std::size_t size() const { return cameras_.size(); }

 private:
  StringMap<ModelCamera> cameras_;
};

namespace modelcam {

// The trimmed value of a "key = value" line whose trimmed key is `key`.
std::optional<std::string_view> field(std::string_view line, std::string_view key);
// Makes `table` the process's table unless one is installed already, in
// which case `table` is dropped.
void install(ModelCameras table);
// Cameras in the installed table; 0 before an install.
std::size_t rows();
// The camera of the first "+"-separated part of `name` the table lists.
std::optional<ModelCamera> lookup(std::string_view name);

}  // namespace modelcam
}  // namespace rw_ui
