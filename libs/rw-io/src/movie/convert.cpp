#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "movie/text_util.hpp"
#include "rw/core/text.hpp"
#include "rw/io/file.hpp"
#include "rw/io/movie/h264.hpp"
#include "rw/io/movie/transcoder.hpp"

namespace rw_io {

using rw_core::cat;
namespace fs = std::filesystem;

namespace {

std::atomic<std::uint64_t> g_temporary_count{0};

// A name beside `target` that no other conversion uses.
fs::path temporary_beside(const fs::path& target) {
  return target.parent_path() /
         cat(".", target.filename().string(), ".part-", static_cast<long>(::getpid()), "-", g_temporary_count.fetch_add(1));
}

// Whether writing `output` could replace `input`: the same path, the same
// path once resolved, or the same file under another name.
bool same_file(const fs::path& output, const fs::path& input) {
  if (output == input) return true;
  std::error_code e1, e2;
  const fs::path a = fs::weakly_canonical(output, e1), b = fs::weakly_canonical(input, e2);
  if (!e1 && !e2 && a == b) return true;
  return fs::equivalent(output, input, e1) && !e1;
}

// The produced files of one conversion, under temporary names until they are
// moved into place; whatever was not moved is removed when this is dropped.
class Staged {
 public:
  ~Staged() {
    for (const auto& [temp, final_path] : files_) {
      std::error_code ec;
      fs::remove(temp, ec);
    }
  }
  const fs::path& add(const fs::path& final_path) {
    files_.emplace_back(temporary_beside(final_path), final_path);
    return files_.back().first;
  }
  Status commit() {
    while (!files_.empty()) {
      const auto& [temp, final_path] = files_.front();
      if (::rename(temp.c_str(), final_path.c_str()) != 0) {
        return Error(ErrorKind::Io, std::vector<std::string>{cat("move the produced file into place ", final_path.string()),
                                                             std::strerror(errno)});
      }
      files_.erase(files_.begin());
    }
    return {};
  }

 private:
  std::vector<std::pair<fs::path, fs::path>> files_;
};

// Sends the passes' fractions to the caller as one rising fraction.
class CombinedProgress {
 public:
  explicit CombinedProgress(const ProgressFn& sink) : sink_(sink) {}
  RunProgress pass(double base, double span, double total_seconds) {
    if (!sink_) return {};
    auto fn = std::make_shared<const ProgressFn>([this, base, span](double f) { report(base + span * f); });
    return RunProgress{std::move(fn), total_seconds};
  }
  void finish() {
    if (sink_ && last_ < 1.0) report(1.0);
  }

 private:
  void report(double value) {
    last_ = value;
    sink_(value);
  }
  const ProgressFn& sink_;
  double last_ = 0.0;
};

}  // namespace

std::vector<std::string> video_args(std::string_view encoder) {
  return {"-c:v", std::string(encoder), "-preset", "slow", "-crf", "23", "-pix_fmt", "yuv420p"};
}

Result<std::string> output_stem(const fs::path& input) {
  const std::string stem = input.filename().stem().string();
  std::string out;
  bool usable = movie_text::is_utf8(stem);
  for (std::string_view rest = stem; usable && !rest.empty();) {
    const std::size_t n = movie_text::utf8_sequence(rest);
    const char c = rest.front();
    const bool keep = n == 1 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-');
    out += keep ? c : '-';
    rest.remove_prefix(n);
  }
  if (!usable || out.empty()) {
    return Error(ErrorKind::Schema,
                 std::vector<std::string>{cat(input.string(), " has no usable file stem for an output name"), "name the input file"});
  }
  return out;
}

Result<std::uint64_t> produced_size(const fs::path& file, std::string_view kind, const fs::path& shown) {
  const fs::path& path = shown.empty() ? file : shown;
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) {
    return Error(ErrorKind::Io, std::vector<std::string>{cat("ffmpeg reported success but the ", kind, " ", path.string(), " cannot be read"),
                                                         std::strerror(errno)});
  }
  if (!S_ISREG(st.st_mode)) return Error(ErrorKind::Io, cat("the produced ", kind, " ", path.string(), " is not a file"));
  if (st.st_size <= 0) return Error(ErrorKind::Io, std::vector<std::string>{cat("ffmpeg produced an empty ", kind, " file"), path.string()});
  return static_cast<std::uint64_t>(st.st_size);
}

Status Transcoder::run_streams(const fs::path& input, const StreamOutputs& outputs, std::string_view encoder,
                               const std::optional<Crop>& crop, StopFlag stop, const RunProgress& progress) const {
  std::vector<std::string> args = {"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", encoder_path(input)};
  for (auto& a : crop_filter_args(crop)) args.push_back(std::move(a));
  args.insert(args.end(), {"-map", "0:v:0"});
  for (auto& a : video_args(encoder)) args.push_back(std::move(a));
  args.insert(args.end(), {"-f", "h264", encoder_path(outputs.video)});
  if (outputs.audio) {
    // Two channels always: the encoder refuses 320k for a single channel.
    args.insert(args.end(), {"-map", "0:a:0", "-ac", "2", "-c:a", "libopus", "-b:a", "320k", "-compression_level", "10", "-f", "ogg",
                             encoder_path(*outputs.audio)});
  }
  return run(args, input, "stream pair", stop, progress);
}

Result<StreamReport> Transcoder::transcode_streams_with(const fs::path& input, const fs::path& output_dir, StopFlag stop,
                                                        const ProgressFn& progress) const {
  if (stop != nullptr && stop->load()) return stopped();
  auto bytes = read_file(input);
  if (!bytes.ok()) {
    return Error(ErrorKind::Io, std::vector<std::string>{cat("read the Bink file ", input.string()), bytes.error().context().back()});
  }
  RW_TRY_ASSIGN(const Bik bik, Bik::parse_sized(*bytes, bytes->size(), BikLayout{}));
  const BikSummary summary = bik.summary();
  const bool has_audio = summary.has_audio;

  std::error_code ec;
  fs::create_directories(output_dir, ec);
  if (ec) {
    return Error(ErrorKind::Io, std::vector<std::string>{cat("create the output directory ", output_dir.string()), ec.message()});
  }
  RW_TRY_ASSIGN(const std::string stem, output_stem(input));
  const fs::path video = output_dir / (stem + ".h264");
  const fs::path crop_file = output_dir / (stem + ".crop");
  std::optional<fs::path> audio;
  if (has_audio) audio = output_dir / (stem + ".opus");
  if (same_file(video, input) || (audio && same_file(*audio, input)) || same_file(crop_file, input))
    return Error(ErrorKind::Schema, "an output path is the input path; refusing to overwrite the source");

  RW_TRY_ASSIGN(const std::string encoder, detect_h264_encoder(program, stop));
  CombinedProgress combined(progress);
  RW_TRY_ASSIGN(const std::optional<Crop> crop,
                detect_crop(input, summary.width, summary.height, stop, combined.pass(0.0, 0.05, summary.seconds)));

  Staged staged;
  StreamOutputs temporaries{staged.add(video), std::nullopt};
  if (audio) temporaries.audio = staged.add(*audio);
  const auto started = std::chrono::steady_clock::now();
  RW_TRY(run_streams(input, temporaries, encoder, crop, stop, combined.pass(0.05, 0.95, summary.seconds)));
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  combined.finish();

  StreamReport report;
  report.source = input;
  report.video = video;
  report.audio = audio;
  report.summary = summary;
  report.elapsed = elapsed;
  report.crop = crop;
  RW_TRY_ASSIGN(report.video_bytes, produced_size(temporaries.video, "video", video));
  if (audio) {
    RW_TRY_ASSIGN(report.audio_bytes, produced_size(*temporaries.audio, "audio", *audio));
  }
  auto produced = read_file(temporaries.video);
  if (!produced.ok()) {
    return Error(ErrorKind::Io,
                 std::vector<std::string>{cat("read the produced video ", video.string()), produced.error().context().back()});
  }
  RW_TRY_ASSIGN(report.access_units, h264::count_access_units(*produced));
  if (report.access_units != summary.frames) {
    return Error(ErrorKind::Schema,
                 std::vector<std::string>{"the produced H.264 stream does not agree with the container",
                                          cat("frames: container states ", summary.frames, " frames, the stream holds ",
                                              report.access_units, " access units"),
                                          cat("produced ", video.string())});
  }
  if (audio) RW_TRY(check_ogg_opus_head(*temporaries.audio, *audio));
  RW_TRY(write_crop_sidecar(staged.add(crop_file), crop));
  RW_TRY(staged.commit());
  return report;
}

Result<StreamReport> Transcoder::transcode_streams_cancellable(const fs::path& input, const fs::path& output_dir,
                                                               StopFlag stop) const {
  return transcode_streams_with(input, output_dir, stop, ProgressFn{});
}

Result<StreamReport> Transcoder::transcode_streams_progress(const fs::path& input, const fs::path& output_dir, StopFlag stop,
                                                            const ProgressFn& progress) const {
  return transcode_streams_with(input, output_dir, stop, progress);
}

}  // namespace rw_io
