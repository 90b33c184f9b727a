#include "movie/child.hpp"
#include "movie/text_util.hpp"
#include "rw/core/text.hpp"
#include "rw/io/movie/transcoder.hpp"

namespace rw_io {

using rw_core::cat;
namespace fs = std::filesystem;

namespace {
// Listing the encoders takes a fraction of a second.
constexpr std::chrono::milliseconds kListingBound{std::chrono::seconds(30)};
}  // namespace

Result<std::string> detect_h264_encoder(const fs::path& program, StopFlag stop) {
  RW_TRY(movie_child::require_program(program));
  movie_child::Launch launch;
  launch.program = program;
  launch.args = {"-nostdin", "-hide_banner", "-encoders"};
  launch.start_line = cat("start ", program.string(), " to list encoders");
  launch.stage = "listing encoders";
  launch.input = program.string();
  launch.timeout = kListingBound;
  launch.stall_limit = kListingBound;
  launch.stop = stop;
  launch.progress_file = false;
  launch.capture_stdout = true;
  RW_TRY_ASSIGN(auto outcome, movie_child::supervise(launch));
  if (outcome.output.status != 0) {
    return Error(ErrorKind::Unsupported,
                 cat(program.string(), " could not list its encoders (status ", movie_child::status_text(outcome.output.status), ")"));
  }
  if (movie_text::utf8_lossy(outcome.stdout_text).find("libx264") != std::string::npos) return std::string("libx264");
  return Error(ErrorKind::Unsupported, {"ffmpeg offers no H.264 encoder", "needed one of: libx264",
                                        "use an ffmpeg built with x264 (a GPL build; every desktop build has it)"});
}

Result<std::optional<Crop>> Transcoder::detect_crop(const fs::path& input, std::uint32_t width, std::uint32_t height,
                                                    StopFlag stop, const RunProgress& progress) const {
  std::vector<std::string> args = {"-nostdin", "-hide_banner", "-loglevel", "info", "-i", encoder_path(input), "-map", "0:v:0",
                                   "-vf", "cropdetect=18:2:0:0", "-f", "null", "-"};
  if (limit_threads) cap_threads(args);
  RW_TRY_ASSIGN(RunOutput out, run_args(args, input, "measuring the crop", stop, progress));
  if (out.status != 0) {
    return Error(ErrorKind::Io, std::vector<std::string>{cat("ffmpeg crop detection exited with status ",
                                                             movie_child::status_text(out.status), " for ", input.string()),
                                                         std::string(movie_text::trim(out.stderr_tail))});
  }
  return decide_crop(out.stderr_tail, width, height);
}

}  // namespace rw_io
