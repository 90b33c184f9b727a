#include "pending/fronts.hpp"

namespace emberlane {
namespace {
rw_core::Status not_built(const char* what) { return rw_core::Error(rw_core::ErrorKind::Unsupported, what); }
}  // namespace

// PENDING(GAME_FRONT)
rw_core::Status shell::options::run(const args::Args&) {
  return not_built("the game front (menus, settings and matches) is not built yet");
}

// PENDING(LIVE_MAP_VIEW)
rw_core::Status play::run(const args::Args&) {
  return not_built("the live map view (play --map FILE.map) is not built yet");
}

// PENDING(CAPTURE_FRONT)
rw_core::Status run::run_front(const args::Args&) {
  return not_built("the bounded capture front (--headless and the capture options) is not built yet");
}

// PENDING(REVIEW_SHEETS)
rw_core::Status sheet::run(const args::Args&) {
  return not_built("the review sheet command (sheet render|assemble|template) is not built yet");
}

// PENDING(FACE_HEADS)
void face_head::set_loading(bool) {}
void face_head::set_provider(std::shared_ptr<HeadProvider>) {}

// PENDING(MATCH_FACES)
void play::face::install_head_provider() {}

}  // namespace emberlane
