// The checked text behind the front end's entry points: a Program (see
// wgsl/program.hpp) with its failures turned into errors.
#include "wgsl/check.hpp"

#include <exception>

#include "rw/core/text.hpp"
#include "wgsl/program.hpp"

namespace rw_gpu::wgsl {

std::string_view stage_name(Stage stage) noexcept {
  switch (stage) {
    case Stage::Vertex: return "vertex";
    case Stage::Fragment: return "fragment";
    case Stage::Compute: return "compute";
  }
  return "vertex";
}

namespace detail {

Checked::Checked(std::string_view text) : p_(std::make_unique<Program>(text)) {}
Checked::~Checked() = default;
const Reflection& Checked::reflection() const { return p_->reflection; }
Translation Checked::glsl(std::string_view entry_point, const Options& options) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return p_->glsl(entry_point, options);
}

}  // namespace detail

namespace {
rw_core::Error to_error(const detail::CompileFailure& f) {
  if (f.loc.line == 0)
    return rw_core::Error(f.unsupported ? rw_core::ErrorKind::Unsupported : rw_core::ErrorKind::Parse, "wgsl: " + f.message);
  return rw_core::Error(f.unsupported ? rw_core::ErrorKind::Unsupported : rw_core::ErrorKind::Parse,
                        rw_core::cat("wgsl ", f.loc.line, ":", f.loc.col, ": ", f.message));
}

template <class F>
auto guarded(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const detail::CompileFailure& failure) {
    return to_error(failure);
  } catch (const std::exception& e) {
    return rw_core::Error(rw_core::ErrorKind::Internal, rw_core::cat("wgsl: ", e.what()));
  }
}
}  // namespace

rw_core::Result<std::shared_ptr<const detail::Checked>> detail::Checked::check(std::string_view text) {
  return guarded([&]() -> rw_core::Result<std::shared_ptr<const Checked>> { return std::make_shared<const Checked>(text); });
}

rw_core::Result<Translation> detail::Checked::translate(std::string_view entry_point, const Options& options) const {
  return guarded([&]() -> rw_core::Result<Translation> { return glsl(entry_point, options); });
}

rw_core::Result<std::vector<SpecializationValue>> detail::Checked::specialize(
    std::string_view entry_point, const std::vector<std::pair<std::string, double>>& constants) const {
  return guarded([&]() -> rw_core::Result<std::vector<SpecializationValue>> {
    std::lock_guard<std::mutex> lock(mutex_);
    return p_->specialize(entry_point, constants);
  });
}

rw_core::Result<Reflection> reflect(std::string_view text) {
  RW_TRY_ASSIGN(auto checked, detail::Checked::check(text));
  return checked->reflection();
}

rw_core::Result<Translation> translate(std::string_view text, std::string_view entry_point, const Options& options) {
  RW_TRY_ASSIGN(auto checked, detail::Checked::check(text));
  return checked->translate(entry_point, options);
}

}  // namespace rw_gpu::wgsl
