#include "rw/scriptapi/outputs.hpp"

namespace rw_scriptapi {

std::string debug_text(const ScriptOut& out) { return rw_core::debug::to_debug(out); }

}  // namespace rw_scriptapi
