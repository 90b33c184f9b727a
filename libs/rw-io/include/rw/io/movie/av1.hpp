// Single-threaded AV1 decoding: feeds a whole stream to the decoder library,
// copies every picture's planes into owned buffers, hashes them and hands each
// picture to a caller's sink.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "rw/core/fnv.hpp"
#include "rw/core/result.hpp"
#include "rw/io/cursor.hpp"

namespace rw_io::av1 {

inline constexpr std::uint64_t kMaxStreamBytes = 2147483648ull;
inline constexpr std::int32_t kMaxSide = 16384;
inline constexpr std::uint64_t kMaxFrames = 1'000'000;

// Pixel layout of a decoded picture.
enum class Layout : int { Monochrome = 0, I420 = 1, I422 = 2, I444 = 3 };

// What the driver reads of a decoded picture, independent of the library.
struct PictureView {
  const std::uint8_t* planes[3] = {nullptr, nullptr, nullptr};
  std::ptrdiff_t stride[2] = {0, 0};  // Y, then U and V
  std::int32_t width = 0;
  std::int32_t height = 0;
  int layout = 1;
  int bits_per_sample = 8;
};

// One picture's planes, owned, without row padding.
struct Planes {
  std::vector<std::uint8_t> y, u, v;
  std::uint64_t index = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  // FNV-1a 64 over y, u and v as one byte sequence.
  std::uint64_t hash() const;
};

// The sink takes each picture in stream order; an error ends the run.
using Sink = std::function<Status(std::uint64_t index, Planes&& planes)>;

struct StreamSummary {
  std::optional<std::uint64_t> first_hash;
  std::optional<std::uint64_t> last_hash;
  std::uint64_t frames = 0;
  std::uint64_t frame_count = 0;
  std::uint64_t hash_chain = rw_core::kFnv64OffsetBasis;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct State {
  std::optional<std::uint64_t> first_hash;
  std::optional<std::uint64_t> last_hash;
  std::vector<std::uint8_t> hash_bytes;
  std::uint64_t frames = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  // Checks a picture against picture 0, records its hash and passes it to the sink.
  Status deliver(Planes&& planes, const Sink& sink);
  StreamSummary finish() const;
};

// Copies rows x row_length bytes, row i starting at data + stride * i.
Result<std::vector<std::uint8_t>> read_plane(const std::uint8_t* data, std::ptrdiff_t stride, std::uint64_t rows,
                                             std::uint64_t row_length);
Result<Planes> frame_planes(const PictureView& picture, std::uint64_t index);

// An open decoder context of the AV1 library; closed when destroyed.
class Decoder {
 public:
  // A decoded picture still held by the library.
  struct Picture;
  struct PictureRelease {
    void operator()(Picture* picture) const noexcept;
  };
  // Releases the picture when dropped (or through unref_picture).
  using PicturePtr = std::unique_ptr<Picture, PictureRelease>;

  static Result<Decoder> open();
  Decoder(Decoder&& other) noexcept;
  Decoder& operator=(Decoder&& other) noexcept;
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
  ~Decoder();

  // Non-empty input is copied into a library buffer and sent; empty input
  // tells the decoder that the stream has ended.
  Status send(ByteView bytes);
  // The next picture, or a null pointer when none is ready.
  Result<PicturePtr> next_picture();
  void close();

 private:
  Decoder() = default;
  void* context_ = nullptr;
};

PictureView view_of(const Decoder::Picture& picture);
void unref_picture(Decoder::PicturePtr& picture);

// Pulls and delivers pictures until the decoder has none ready.
Status drain_all(Decoder& decoder, State& state, const Sink& sink);

// The whole run over one stream.
Result<StreamSummary> decode_pictures(ByteView bytes, const Sink& sink);

}  // namespace rw_io::av1
