// The alpha verdicts of the art store: the clock of verdict decodes on the
// streaming path, and the time limit for finishing a verdict read-ahead.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

namespace rw_render::art {

namespace verdict_clock {
// Verdict decodes on the streaming path and their total time in
// nanoseconds; they advance only while EMBERLANE_VERDICT_LOG is set.
extern std::atomic<std::uint64_t> CALLS;
extern std::atomic<std::uint64_t> TOTAL;
// Counts one decode of `nanos` when EMBERLANE_VERDICT_LOG is present, and at
// every 100th writes "verdicts: N decodes, T ms" (one decimal) to standard
// error.
void record(std::uint64_t nanos);
}  // namespace verdict_clock

// How long finishing a verdict read-ahead waits for its workers.
inline constexpr std::chrono::milliseconds kVerdictFinishLimit{20'000};
// Replaces the limit (tests); none restores it.
void override_verdict_finish_limit(std::optional<std::chrono::milliseconds> limit);

}  // namespace rw_render::art
