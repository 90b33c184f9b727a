// Feeds arbitrary text to the des reader and the job table built from it. A
// table that reads has whole ticks only; a failure displays one of the two
// messages.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "rw/assets/des.hpp"
#include "rw/game/jobs.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto doc = rw_assets::DesDocument::parse({data, size});
  if (!doc.ok()) return 0;
  const auto table = rw_game::job::JobTable::from_des(doc->root);
  if (table.ok()) {
    for (std::uint32_t row : table->rows)
      if ((row & 0xFFFF) != 0) std::abort();
    return 0;
  }
  const std::string text = table.error().display();
  if (text != "no [JobData] section" && text.rfind("JobData row J", 0) != 0) std::abort();
  return 0;
}
