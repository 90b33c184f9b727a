// The mods' tuning.conf files, collected from a load plan in load order.
#pragma once

#include "rw/config/resolve.hpp"
#include "rw/mod/loadorder.hpp"

namespace rw_mod::tuning {

// One record per planned mod, in plan order.
std::vector<rw_config::ModTuningFile> files(const LoadPlan& plan);
// The mods' tuning layers with a problem line for every file left out.
rw_config::TuningLayers layers(const LoadPlan& plan);

}  // namespace rw_mod::tuning
