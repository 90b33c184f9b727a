// Campaign manifest reading on arbitrary bytes: a value or one problem text, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rw/mod/campaign.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto def = rw_mod::campaign::parse_manifest(std::string_view(reinterpret_cast<const char*>(data), size));
  if (def.ok()) {
    (void)def->intro_stem();
    (void)rw_mod::campaign::folder_violation(def->campaign_folder);
  }
  return 0;
}
