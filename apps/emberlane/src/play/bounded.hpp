// Which command lines ask for the bounded capture path.
#pragma once

namespace emberlane::args {
struct Args;
}

namespace emberlane::play {

// True when any capture option (frames, steps, tick, out, metadata, run-dir,
// the object, figure and terrain files, texture-root) or the switch headless
// or placeholder is given.
bool bounded_requested(const args::Args& args);

}  // namespace emberlane::play
