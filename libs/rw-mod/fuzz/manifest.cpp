// Manifest reading on arbitrary bytes: a value or one problem text, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rw/mod/manifest.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto m = rw_mod::ModManifest::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (m.ok()) {
    for (const auto& o : m->options) (void)o.clamp(o.default_value);
    (void)m->version.to_string();
  }
  return 0;
}
