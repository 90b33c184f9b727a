// Movie conversion through the external video encoder ("ffmpeg"), run as a
// supervised child process: locating it, running it with a private scratch
// folder, progress, deadline, stall and stop handling, the probes around a
// conversion and the conversion of one movie into its stream pair.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "rw/core/result.hpp"
#include "rw/io/movie/bik.hpp"
#include "rw/io/movie/meta.hpp"

namespace rw_io {

// Marker lines that let callers recognise a failure by its cause.
inline constexpr std::string_view kStoppedMarker = "emberlane:stopped";
inline constexpr std::string_view kNoProgressMarker = "emberlane:no-progress";

// Set by another thread to ask a run to stop; the runner only reads it.
using StopFlag = const std::atomic<bool>*;
using ProgressFn = std::function<void(double)>;

// A child that ended by itself: its wait status and the tail of its error output.
struct RunOutput {
  std::int32_t status = 0;
  std::string stderr_tail;
};

struct RunProgress {
  std::shared_ptr<const ProgressFn> callback;  // gets the completed fraction, 0.0 to 1.0
  double total_seconds = 0.0;                  // duration of the movie being converted
};

struct StreamOutputs {
  std::filesystem::path video;
  std::optional<std::filesystem::path> audio;
};

// What a successful conversion returns.
struct StreamReport {
  std::filesystem::path source;
  std::filesystem::path video;
  std::optional<std::filesystem::path> audio;
  BikSummary summary;
  std::uint64_t video_bytes = 0;
  std::uint64_t audio_bytes = 0;
  std::uint64_t access_units = 0;
  double elapsed = 0.0;  // seconds of the conversion run alone
  std::optional<Crop> crop;
};

struct Transcoder {
  std::filesystem::path program;
  std::chrono::milliseconds timeout{std::chrono::seconds(3600)};
  std::chrono::milliseconds stall_limit{std::chrono::seconds(300)};
  bool limit_threads = false;

  // From RUNEWARDEN_FFMPEG, else the first absolute PATH entry holding an
  // executable "ffmpeg".
  static Result<Transcoder> locate();

  // Runs the encoder with `args` (after a "-progress" prefix of its own) and
  // returns how it ended when it ended by itself. `input` and `stage` only
  // appear in messages.
  Result<RunOutput> run_args(const std::vector<std::string>& args, const std::filesystem::path& input,
                             std::string_view stage, StopFlag stop, const RunProgress& progress) const;
  // As run_args, for runs whose only good result is exit code 0.
  Status run(const std::vector<std::string>& args, const std::filesystem::path& input, std::string_view stage,
             StopFlag stop, const RunProgress& progress) const;

  // Runs the encoder's crop detection over the movie and decides the crop.
  Result<std::optional<Crop>> detect_crop(const std::filesystem::path& input, std::uint32_t width, std::uint32_t height,
                                          StopFlag stop, const RunProgress& progress) const;

  // One encoder run writing the video stream and, when asked, the audio.
  Status run_streams(const std::filesystem::path& input, const StreamOutputs& outputs, std::string_view encoder,
                     const std::optional<Crop>& crop, StopFlag stop, const RunProgress& progress) const;

  // Converts one movie into "{stem}.h264", "{stem}.opus" (with audio) and
  // "{stem}.crop" in `output_dir`; an empty `progress` reports nothing. The
  // files are produced under temporary names and moved into place only once
  // every check has passed, so a failed or stopped conversion leaves an
  // earlier one untouched.
  Result<StreamReport> transcode_streams_with(const std::filesystem::path& input, const std::filesystem::path& output_dir,
                                              StopFlag stop, const ProgressFn& progress) const;
  Result<StreamReport> transcode_streams_cancellable(const std::filesystem::path& input,
                                                     const std::filesystem::path& output_dir, StopFlag stop) const;
  Result<StreamReport> transcode_streams_progress(const std::filesystem::path& input,
                                                  const std::filesystem::path& output_dir, StopFlag stop,
                                                  const ProgressFn& progress) const;
};

// Inserts "-threads", "2" before the first "-map" (or at the end).
void cap_threads(std::vector<std::string>& args);
// The last at most 8192 bytes of a file as text; empty when it cannot be read.
std::string read_tail(const std::filesystem::path& path);

Error stopped();
bool is_stopped(const Error& error);
bool is_stalled(const Error& error);

// The latest movie time (seconds) that an encoder progress report gives.
std::optional<double> last_progress_seconds(std::string_view text);

// Passes on a fraction only when it has grown by more than 0.005 since the
// last one passed on, or first reaches 1.0.
class ProgressThrottle {
 public:
  std::optional<double> step(double fraction);

 private:
  double last_ = 0.0;
};

// "libx264" when the encoder offers it. The listing runs under the supervised
// runner with a short deadline and the stop flag.
Result<std::string> detect_h264_encoder(const std::filesystem::path& program, StopFlag stop = nullptr);

// "-c:v", encoder, "-preset", "slow", "-crf", "23", "-pix_fmt", "yuv420p".
std::vector<std::string> video_args(std::string_view encoder);
// The input's file stem with every character but ASCII letters, digits, "_"
// and "-" replaced by "-".
Result<std::string> output_stem(const std::filesystem::path& input);
// Size of a file the encoder produced; fails for a missing, odd or empty file.
// Messages name `shown`, or the path itself when `shown` is empty.
Result<std::uint64_t> produced_size(const std::filesystem::path& path, std::string_view kind,
                                    const std::filesystem::path& shown = {});

// How a path is given to the encoder: absolute and with the "file:" protocol,
// so it is never taken for an option or another protocol.
std::string encoder_path(const std::filesystem::path& path);

}  // namespace rw_io
