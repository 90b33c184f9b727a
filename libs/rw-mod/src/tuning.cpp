#include "rw/mod/tuning.hpp"

#include "rw/mod/modfiles.hpp"

namespace rw_mod::tuning {

std::vector<rw_config::ModTuningFile> files(const LoadPlan& plan) {
  std::vector<rw_config::ModTuningFile> out;
  for (const PlannedMod& m : plan.mods) {
    rw_config::ModTuningFile f{m.id, m.directory, std::monostate{}};
    auto opened = ModFiles::open(m.directory);
    if (!opened) {
      f.content = rw_config::ModTuningFile::Failed{opened.error()};
    } else if (auto bytes = opened->read_limited("tuning.conf", rw_config::kModTuningLimit); !bytes) {
      f.content = rw_config::ModTuningFile::Failed{bytes.error()};
    } else if (*bytes) {
      f.content = std::string((*bytes)->begin(), (*bytes)->end());
    }
    out.push_back(std::move(f));
  }
  return out;
}

rw_config::TuningLayers layers(const LoadPlan& plan) { return rw_config::mod_layers(files(plan)); }

}  // namespace rw_mod::tuning
