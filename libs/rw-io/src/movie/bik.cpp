#include "rw/io/movie/bik.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "rw/core/le.hpp"
#include "rw/core/text.hpp"

namespace rw_io {
namespace {

using rw_core::cat;

constexpr std::uint32_t kTag = 0x694B4942;  // "BIKi"
constexpr std::uint64_t kHeaderSize = 0x2C;
constexpr std::uint64_t kTrackCountAt = 40;
constexpr std::uint64_t kVideoFlagsAt = 36;
constexpr std::uint64_t kHeadRead = 4096;
constexpr std::uint64_t kReadCap = 8u << 20;

std::optional<std::uint32_t> word_at(ByteView bytes, std::uint64_t pos) {
  if (pos > bytes.size() || bytes.size() - pos < 4) return std::nullopt;
  return rw_core::le::u32(bytes.data() + pos);
}

std::uint32_t word_or_zero(ByteView bytes, std::uint64_t pos) { return word_at(bytes, pos).value_or(0); }

// a + b * c, or nothing when it does not fit 64 bits.
std::optional<std::uint64_t> mul_add(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  std::uint64_t product = 0, sum = 0;
  if (__builtin_mul_overflow(b, c, &product) || __builtin_add_overflow(a, product, &sum)) return std::nullopt;
  return sum;
}

// Where the frame index starts and ends, when that can be computed.
struct IndexSpan {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};

std::optional<IndexSpan> index_span(ByteView bytes, std::uint64_t frame_count, const BikLayout& layout) {
  auto start = mul_add(kHeaderSize, layout.track_record_size, word_or_zero(bytes, kTrackCountAt));
  if (!start) return std::nullopt;
  auto end = mul_add(*start, layout.index_entry_size, frame_count + 1);
  if (!end) return std::nullopt;
  return IndexSpan{*start, *end};
}

std::string printable_tag(ByteView bytes) {
  std::string out;
  for (std::size_t i = 0; i < 4 && i < bytes.size(); ++i) {
    const std::uint8_t b = bytes[i];
    out += (b >= 0x20 && b <= 0x7E) ? static_cast<char>(b) : '.';
  }
  return out;
}

std::string upper_hex8(std::uint32_t v) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out(8, '0');
  for (int i = 7; i >= 0; --i, v >>= 4) out[static_cast<std::size_t>(i)] = digits[v & 0xF];
  return out;
}

Error os_error(std::string_view step, const std::filesystem::path& path, int err) {
  return Error(ErrorKind::Io, std::vector<std::string>{cat(step, " ", path.string()), std::strerror(err)});
}

}  // namespace

std::string hex_at(ByteView bytes, std::uint64_t position, std::uint64_t count) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  if (position >= bytes.size()) return out;
  const std::uint64_t end = position + std::min<std::uint64_t>(count, bytes.size() - position);
  for (std::uint64_t i = position; i < end; ++i) {
    if (i != position) out += ' ';
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 0xF];
  }
  return out;
}

std::vector<std::string> Verification::failed() const {
  const std::pair<bool, const char*> checks[] = {
      {magic, "magic is not 'BIKi'"},
      {size_field, "0x04 size field does not match the file length"},
      {frame_counts, "the two frame-count fields disagree"},
      {index_fits, "the frame index does not fit in the file"},
      {offsets_increasing, "frame offsets are not strictly increasing"},
      {terminator, "the frame-index terminator is not the file length"},
      {largest_frame, "a frame is longer than the 0x0C largest-frame field"},
      {dimensions, "picture dimensions are not plausible"},
      {frame_rate, "the frame rate is not plausible"},
  };
  std::vector<std::string> out;
  for (const auto& [passed, message] : checks)
    if (!passed) out.emplace_back(message);
  return out;
}

Verification verify_sized(ByteView bytes, std::uint64_t file_length, const BikLayout& layout) {
  Verification v;
  const std::uint64_t available = bytes.size();
  v.magic = word_at(bytes, 0) == kTag;
  if (auto size = word_at(bytes, 4)) {
    auto total = mul_add(*size, 1, layout.size_bias);
    v.size_field = total && *total == file_length;
  }
  const std::uint64_t frame_count = word_or_zero(bytes, layout.frame_count_at);
  v.frame_counts = frame_count != 0 && available >= 20 && word_at(bytes, 16) == frame_count;

  std::optional<IndexSpan> span;
  if (frame_count != 0 && available >= kHeaderSize) span = index_span(bytes, frame_count, layout);
  v.index_fits = span && span->end <= available;

  if (v.index_fits) {
    bool increasing = true;
    std::uint64_t largest = 0;
    std::optional<std::uint32_t> previous;
    for (std::uint64_t j = 0; j <= frame_count; ++j) {
      auto entry = word_at(bytes, span->start + j * layout.index_entry_size);
      if (!entry) {
        increasing = false;
        previous.reset();
        break;
      }
      if (!previous) {
        increasing = *entry >= span->end;
      } else {
        if (*entry <= *previous) increasing = false;
        if (*entry > *previous) largest = std::max<std::uint64_t>(largest, *entry - *previous);
      }
      previous = entry;
    }
    v.offsets_increasing = increasing;
    const bool first_readable = word_at(bytes, span->start).has_value();
    v.terminator = first_readable && previous && *previous == file_length;
    v.largest_frame = increasing && largest != 0 && largest == word_or_zero(bytes, 12);
  }

  const std::uint32_t width = word_or_zero(bytes, layout.width_at);
  const std::uint32_t height = available >= 28 ? word_or_zero(bytes, layout.width_at + 4) : 0;
  auto plausible_side = [](std::uint32_t s) { return s % 2 == 0 && s >= 16 && s <= 8192; };
  v.dimensions = plausible_side(width) && plausible_side(height);

  if (available >= 36) {
    const std::uint32_t num = word_or_zero(bytes, 28), den = word_or_zero(bytes, 32);
    if (num != 0 && den != 0 && num <= 240 && den <= 1000) {
      const double rate = static_cast<double>(num) / static_cast<double>(den);
      v.frame_rate = rate >= 1.0 && rate <= 120.0;
    }
  }
  return v;
}

Result<Bik> Bik::parse_sized(ByteView bytes, std::uint64_t file_length, const BikLayout& layout) {
  if (bytes.size() < kHeaderSize) {
    return Error(ErrorKind::Parse,
                 std::vector<std::string>{cat("file is ", bytes.size(), " bytes, shorter than the Bink 1 header (0x2C)"),
                                          cat("bytes at 0x00: ", hex_at(bytes, 0, 16))});
  }
  if (word_at(bytes, 0) != kTag) {
    return Error(ErrorKind::Unsupported,
                 std::vector<std::string>{
                     cat("Bink container tag '", printable_tag(bytes), "' is not the Bink 1 tag 'BIKi'"),
                     "a different Bink version's header is not this header", cat("bytes at 0x00: ", hex_at(bytes, 0, 4))});
  }
  const std::uint32_t track_count = word_or_zero(bytes, kTrackCountAt);
  if (track_count >= 2) {
    return Error(ErrorKind::Unsupported,
                 std::vector<std::string>{
                     cat("audio track count ", track_count, " is not established (observed 0 and 1)"),
                     cat("the 12-byte record is only measured for one track; bytes at 0x28..: ", hex_at(bytes, 40, 16))});
  }
  const std::uint32_t flags = word_or_zero(bytes, kVideoFlagsAt);
  if (flags != 0) {
    return Error(ErrorKind::Unsupported,
                 std::vector<std::string>{cat("video flags 0x", upper_hex8(flags), " are not established (0 in every shipped file)"),
                                          "the flags may change the header that follows; not assumed",
                                          cat("bytes at 0x24: ", hex_at(bytes, 36, 8))});
  }
  const Verification verification = verify_sized(bytes, file_length, layout);
  const std::vector<std::string> failed = verification.failed();
  if (!failed.empty()) {
    std::string joined;
    for (const auto& m : failed) {
      if (!joined.empty()) joined += "; ";
      joined += m;
    }
    return Error(ErrorKind::Parse, std::vector<std::string>{cat("Bink 1 container failed ", failed.size(), " of 9 structural checks"),
                                                            joined, cat("bytes at 0x00: ", hex_at(bytes, 0, 16))});
  }

  Bik bik;
  bik.bytes = bytes;
  bik.layout = layout;
  const std::uint64_t frame_count = word_or_zero(bytes, layout.frame_count_at);
  const IndexSpan span = *index_span(bytes, frame_count, layout);  // the checks computed it already
  for (std::uint32_t t = 0; t < track_count; ++t) {
    BikTrack track;
    track.position = kHeaderSize + layout.track_record_size * t;
    for (std::uint64_t w = 0; w < 3; ++w) track.words[w] = word_or_zero(bytes, track.position + 4 * w);
    bik.tracks.push_back(track);
  }
  bik.index_start = span.start;
  std::vector<std::uint64_t> entries(frame_count + 1);
  for (std::uint64_t j = 0; j <= frame_count; ++j) entries[j] = word_or_zero(bytes, span.start + j * layout.index_entry_size);
  bik.frames.reserve(frame_count);
  for (std::uint64_t j = 0; j < frame_count; ++j)
    bik.frames.push_back({entries[j], entries[j + 1] >= entries[j] ? entries[j + 1] - entries[j] : 0});
  bik.first_frame_gap = entries[0] >= span.end ? entries[0] - span.end : 0;
  bik.size_field = word_or_zero(bytes, 4);
  bik.largest_frame = word_or_zero(bytes, 12);
  bik.width = word_or_zero(bytes, layout.width_at);
  bik.height = word_or_zero(bytes, layout.width_at + 4);
  bik.fps_num = word_or_zero(bytes, 28);
  bik.fps_den = word_or_zero(bytes, 32);
  bik.video_flags = flags;
  bik.terminator = static_cast<std::uint32_t>(entries[frame_count]);
  return bik;
}

BikSummary Bik::summary() const {
  BikSummary s;
  s.has_audio = !tracks.empty();
  if (s.has_audio) {
    const std::uint32_t rate = tracks[0].words[1] & 0xFFFF;
    if (rate >= 8000) s.sample_rate = rate;
  }
  s.frames = frames.size();
  s.seconds = fps_num == 0 ? 0.0 : static_cast<double>(s.frames) * fps_den / fps_num;
  s.width = width;
  s.height = height;
  s.fps_num = fps_num;
  s.fps_den = fps_den;
  return s;
}

Result<BikSummary> Bik::summarize_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return os_error("open", path, errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return os_error("stat", path, errno);
  const std::uint64_t length = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;

  std::vector<std::uint8_t> head;
  auto read_up_to = [&](std::uint64_t want) -> Status {
    while (head.size() < want) {
      const std::size_t before = head.size();
      head.resize(want);
      const ssize_t n = ::pread(fd, head.data() + before, want - before, static_cast<off_t>(before));
      if (n < 0 && errno == EINTR) {
        head.resize(before);
        continue;
      }
      if (n <= 0) {
        const int err = n < 0 ? errno : EIO;  // a file cut short while being read
        return os_error("read", path, err);
      }
      head.resize(before + static_cast<std::size_t>(n));
    }
    return {};
  };
  RW_TRY(read_up_to(std::min(length, kHeadRead)));
  const ByteView view(head);
  if (head.size() >= kHeaderSize) {
    auto end = mul_add(48, 12, word_or_zero(view, kTrackCountAt));
    if (end) end = mul_add(*end, 4, word_or_zero(view, 8));
    const std::uint64_t want = std::min({end.value_or(UINT64_MAX), length, kReadCap});
    if (want > head.size()) RW_TRY(read_up_to(want));
  }
  RW_TRY_ASSIGN(Bik bik, Bik::parse_sized(head, length, BikLayout{}));
  return bik.summary();
}

}  // namespace rw_io
