// The script host's parsers and fixed tables (camera programs, motion
// splines, the member surface). They sit below rw-scriptapi and link only
// rw-core.
#pragma once

namespace rw_script {}  // namespace rw_script
