// Stand-ins for the fronts the program entry dispatches to and for the face
// heads it prepares, until they are built. Each front answers an error of kind
// unsupported that names what is missing; the face-head calls do nothing.
#pragma once

#include <memory>

#include "rw/core/result.hpp"

namespace emberlane::args {
struct Args;
}

namespace emberlane::shell::options {
// PENDING(GAME_FRONT): the game front (menus, settings, matches, smoke passes,
// scenarios and remote control).
rw_core::Status run(const args::Args& args);
}  // namespace emberlane::shell::options

namespace emberlane::play {
// PENDING(LIVE_MAP_VIEW): the live map view of `play --map FILE.map`.
rw_core::Status run(const args::Args& args);
}  // namespace emberlane::play

namespace emberlane::run {
// PENDING(CAPTURE_FRONT): the bounded capture front.
rw_core::Status run_front(const args::Args& args);
}  // namespace emberlane::run

namespace emberlane::sheet {
// PENDING(REVIEW_SHEETS): the review sheet command.
rw_core::Status run(const args::Args& args);
}  // namespace emberlane::sheet

namespace emberlane::face_head {
// The source of generated face heads a running match offers.
class HeadProvider;
// PENDING(FACE_HEADS): true makes generated face heads only when asked for.
void set_loading(bool on_request);
// PENDING(FACE_HEADS): installs the process's provider (the first one counts).
void set_provider(std::shared_ptr<HeadProvider> provider);
}  // namespace emberlane::face_head

namespace emberlane::play::face {
// PENDING(MATCH_FACES): makes the running match's head provider and installs it.
void install_head_provider();
}  // namespace emberlane::play::face
