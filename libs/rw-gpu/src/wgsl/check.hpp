// The checker and GLSL writer of the WGSL front end. Internal.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "rw/core/result.hpp"
#include "rw/gpu/wgsl/wgsl.hpp"

namespace rw_gpu::wgsl::detail {

class Program;

// A checked text: its reflection and a GLSL writer per entry point. Throws
// CompileFailure on the first fault.
class Checked {
 public:
  explicit Checked(std::string_view text);
  ~Checked();
  const Reflection& reflection() const;
  Translation glsl(std::string_view entry_point, const Options& options) const;

  // The same, with failures as errors.
  static rw_core::Result<std::shared_ptr<const Checked>> check(std::string_view text);
  rw_core::Result<Translation> translate(std::string_view entry_point, const Options& options) const;
  // The entry point's specialisation constants for the overrides set by name.
  rw_core::Result<std::vector<SpecializationValue>> specialize(
      std::string_view entry_point, const std::vector<std::pair<std::string, double>>& constants) const;

 private:
  std::unique_ptr<Program> p_;
  mutable std::mutex mutex_;  // one GLSL writer at a time
};

}  // namespace rw_gpu::wgsl::detail
