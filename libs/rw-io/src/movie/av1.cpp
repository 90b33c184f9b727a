#include "rw/io/movie/av1.hpp"

#include <dav1d/dav1d.h>

#include <cerrno>
#include <cstring>

#include "rw/core/text.hpp"

namespace rw_io::av1 {

using rw_core::cat;
using rw_core::fnv1a64;

struct Decoder::Picture {
  Dav1dPicture pic{};
};

void Decoder::PictureRelease::operator()(Picture* picture) const noexcept {
  dav1d_picture_unref(&picture->pic);
  delete picture;
}

std::uint64_t Planes::hash() const { return fnv1a64(v, fnv1a64(u, fnv1a64(y))); }

Result<std::vector<std::uint8_t>> read_plane(const std::uint8_t* data, std::ptrdiff_t stride, std::uint64_t rows,
                                             std::uint64_t row_length) {
  if (row_length == 0) return std::vector<std::uint8_t>{};
  if (data == nullptr) return Error(ErrorKind::Parse, "a decoded plane pointer is absent");
  if (stride < 0 || static_cast<std::uint64_t>(stride) < row_length)
    return Error(ErrorKind::Parse, cat("a plane stride ", static_cast<std::int64_t>(stride), " is shorter than its width ", row_length));
  std::uint64_t total = 0;
  if (__builtin_mul_overflow(rows, row_length, &total)) return Error(ErrorKind::Limit, "a plane row offset overflows");
  std::vector<std::uint8_t> out;
  out.reserve(total);
  for (std::uint64_t i = 0; i < rows; ++i) {
    std::uint64_t offset = 0;
    if (__builtin_mul_overflow(static_cast<std::uint64_t>(stride), i, &offset) ||
        offset > static_cast<std::uint64_t>(PTRDIFF_MAX))
      return Error(ErrorKind::Limit, "a plane row offset overflows");
    const std::uint8_t* row = data + offset;
    out.insert(out.end(), row, row + row_length);
  }
  return out;
}

Result<Planes> frame_planes(const PictureView& picture, std::uint64_t index) {
  const std::int32_t w = picture.width, h = picture.height;
  if (w < 1 || h < 1) return Error(ErrorKind::Parse, "a decoded AV1 frame has no dimensions");
  if (w > kMaxSide || h > kMaxSide)
    return Error(ErrorKind::Limit, cat("a decoded frame is ", w, "x", h, ", over the 16384-pixel side bound"));
  if (picture.layout < 0 || picture.layout > 3)
    return Error(ErrorKind::Unsupported, cat("an AV1 frame uses pixel layout ", picture.layout, ", which the cutscenes do not"));
  // Samples are copied one byte each; a deeper picture would be copied as half rows.
  if (picture.bits_per_sample != 8)
    return Error(ErrorKind::Unsupported,
                 cat("an AV1 frame has ", picture.bits_per_sample, "-bit samples, which the cutscenes do not"));
  const auto width = static_cast<std::uint64_t>(w), height = static_cast<std::uint64_t>(h);
  Planes planes;
  planes.index = index;
  planes.width = static_cast<std::uint32_t>(w);
  planes.height = static_cast<std::uint32_t>(h);
  RW_TRY_ASSIGN(planes.y, read_plane(picture.planes[0], picture.stride[0], height, width));
  const auto layout = static_cast<Layout>(picture.layout);
  if (layout != Layout::Monochrome) {
    const std::uint64_t cw = layout == Layout::I444 ? width : (width + 1) / 2;
    const std::uint64_t ch = layout == Layout::I420 ? (height + 1) / 2 : height;
    RW_TRY_ASSIGN(planes.u, read_plane(picture.planes[1], picture.stride[1], ch, cw));
    RW_TRY_ASSIGN(planes.v, read_plane(picture.planes[2], picture.stride[1], ch, cw));
  }
  return planes;
}

Status State::deliver(Planes&& planes, const Sink& sink) {
  if (frames != 0) {
    if (planes.width != width || planes.height != height) {
      return Error(ErrorKind::Schema, std::vector<std::string>{"the stream changes picture size mid-stream",
                                                               cat("frame ", planes.index, " is ", planes.width, "x", planes.height,
                                                                   ", frame 0 was ", width, "x", height)});
    }
    if (frames >= kMaxFrames) return Error(ErrorKind::Limit, "the stream has more than 1000000 frames");
  } else {
    width = planes.width;
    height = planes.height;
  }
  frames += 1;
  const std::uint64_t h = planes.hash();
  if (!first_hash) first_hash = h;
  last_hash = h;
  for (int i = 0; i < 8; ++i) hash_bytes.push_back(static_cast<std::uint8_t>(h >> (8 * i)));
  const std::uint64_t index = planes.index;
  return sink(index, std::move(planes));
}

StreamSummary State::finish() const {
  StreamSummary s;
  s.first_hash = first_hash;
  s.last_hash = last_hash;
  s.frames = frames;
  s.frame_count = frames;
  s.hash_chain = fnv1a64(hash_bytes);
  s.width = width;
  s.height = height;
  return s;
}

Result<Decoder> Decoder::open() {
  Dav1dSettings settings;
  dav1d_default_settings(&settings);
  settings.n_threads = 1;
  Dav1dContext* ctx = nullptr;
  const int res = dav1d_open(&ctx, &settings);
  if (res != 0) return Error(ErrorKind::Unsupported, cat("the AV1 decoder could not be opened (", res, ")"));
  if (ctx == nullptr) return Error(ErrorKind::Unsupported, "the AV1 decoder opened no context");
  Decoder d;
  d.context_ = ctx;
  return d;
}

Decoder::Decoder(Decoder&& other) noexcept : context_(other.context_) { other.context_ = nullptr; }

Decoder& Decoder::operator=(Decoder&& other) noexcept {
  if (this != &other) {
    close();
    context_ = other.context_;
    other.context_ = nullptr;
  }
  return *this;
}

Decoder::~Decoder() { close(); }

void Decoder::close() {
  auto* ctx = static_cast<Dav1dContext*>(context_);
  context_ = nullptr;
  if (ctx != nullptr) dav1d_close(&ctx);
}

Status Decoder::send(ByteView bytes) {
  auto* ctx = static_cast<Dav1dContext*>(context_);
  if (ctx == nullptr) return Error(ErrorKind::Internal, "the AV1 decoder is already closed");
  Dav1dData data{};
  if (!bytes.empty()) {
    std::uint8_t* buffer = dav1d_data_create(&data, bytes.size());
    if (buffer == nullptr) return Error(ErrorKind::Limit, "the AV1 decoder could not allocate a data buffer");
    std::memcpy(buffer, bytes.data(), bytes.size());
  }
  const int res = dav1d_send_data(ctx, &data);
  // On success the decoder has taken the buffer; otherwise it is still ours.
  if (data.sz > 0) dav1d_data_unref(&data);
  if (res == DAV1D_ERR(EAGAIN)) return Error(ErrorKind::Internal, "the AV1 decoder accepted no data before the flush");
  if (res < 0) return Error(ErrorKind::Parse, std::vector<std::string>{"the AV1 decoder rejected the stream", cat("result ", res)});
  return {};
}

Result<Decoder::PicturePtr> Decoder::next_picture() {
  auto* ctx = static_cast<Dav1dContext*>(context_);
  if (ctx == nullptr) return Error(ErrorKind::Internal, "the AV1 decoder is already closed");
  PicturePtr picture(new Picture);
  const int res = dav1d_get_picture(ctx, &picture->pic);
  if (res == DAV1D_ERR(EAGAIN)) return PicturePtr{};
  if (res < 0) return Error(ErrorKind::Parse, std::vector<std::string>{"an AV1 frame failed to decode", cat("result ", res)});
  return picture;
}

PictureView view_of(const Decoder::Picture& picture) {
  const Dav1dPicture& p = picture.pic;
  PictureView v;
  for (int i = 0; i < 3; ++i) v.planes[i] = static_cast<const std::uint8_t*>(p.data[i]);
  v.stride[0] = p.stride[0];
  v.stride[1] = p.stride[1];
  v.width = p.p.w;
  v.height = p.p.h;
  v.layout = static_cast<int>(p.p.layout);
  v.bits_per_sample = p.p.bpc;
  return v;
}

void unref_picture(Decoder::PicturePtr& picture) { picture.reset(); }

Status drain_all(Decoder& decoder, State& state, const Sink& sink) {
  while (true) {
    RW_TRY_ASSIGN(Decoder::PicturePtr picture, decoder.next_picture());
    if (!picture) return {};
    Result<Planes> planes = frame_planes(view_of(*picture), state.frames);
    unref_picture(picture);
    if (!planes.ok()) return std::move(planes).error();
    RW_TRY(state.deliver(std::move(planes).value(), sink));
  }
}

Result<StreamSummary> decode_pictures(ByteView bytes, const Sink& sink) {
  if (bytes.size() > kMaxStreamBytes)
    return Error(ErrorKind::Limit, cat("the stream is ", bytes.size(), " bytes; the reader is bounded at 2147483648"));
  RW_TRY_ASSIGN(Decoder decoder, Decoder::open());
  State state;
  RW_TRY(decoder.send(bytes));
  RW_TRY(drain_all(decoder, state, sink));
  RW_TRY(decoder.send({}));
  RW_TRY(drain_all(decoder, state, sink));
  decoder.close();
  return state.finish();
}

}  // namespace rw_io::av1
