// The PNG codec of head textures, over libpng.
//
// libpng reports failures by jumping back to the setjmp point of the function
// that called it. Every function here that arms such a point keeps only
// trivially destructible locals; the C++ objects live in the callers, which
// never arm one, so no destructor is skipped by a jump.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "head_bad.hpp"
#include "rw/face/head_asset.hpp"

namespace rw_face::head_asset {

namespace {

constexpr std::uint32_t kMaxSide = 8192;
constexpr png_alloc_size_t kDecodeMemory = 0x4000000;

// What the codec's callbacks see of one call.
struct Codec {
  char message[256] = {};
  std::span<const std::uint8_t> input;  // decoding: the PNG bytes
  std::size_t read = 0;
  std::vector<std::uint8_t>* output = nullptr;  // encoding: the PNG bytes so far
};

void on_error(png_structp png, png_const_charp message) {
  auto* codec = static_cast<Codec*>(png_get_error_ptr(png));
  std::snprintf(codec->message, sizeof codec->message, "%s", message ? message : "failed");
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void read_bytes(png_structp png, png_bytep out, png_size_t count) {
  auto* codec = static_cast<Codec*>(png_get_io_ptr(png));
  if (count > codec->input.size() - codec->read) png_error(png, "unexpected end of the PNG data");
  std::memcpy(out, codec->input.data() + codec->read, count);
  codec->read += count;
}

void write_bytes(png_structp png, png_bytep data, png_size_t count) {
  auto* codec = static_cast<Codec*>(png_get_io_ptr(png));
  bool stored = true;
  try {
    codec->output->insert(codec->output->end(), data, data + count);
  } catch (...) {
    stored = false;
  }
  if (!stored) png_error(png, "out of memory");
}

void flush_bytes(png_structp) {}

// The read and info structures of one decoding, released on every way out.
struct ReadStructs {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~ReadStructs() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

struct Header {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int channels = 0;
  int bit_depth = 0;
  int colour_type = 0;
  std::size_t row_bytes = 0;
  int passes = 1;
};

// Reads the header and sets up the expansion to 8-bit samples.
bool read_header(ReadStructs* s, Codec* codec, Header* h) {
  if (setjmp(png_jmpbuf(s->png))) return false;
  png_set_read_fn(s->png, codec, read_bytes);
  png_set_user_limits(s->png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_set_chunk_malloc_max(s->png, kDecodeMemory);
  png_read_info(s->png, s->info);
  png_set_expand(s->png);  // palette to RGB, grey below 8 bits to 8, transparency to alpha
  png_set_strip_16(s->png);
  h->passes = png_set_interlace_handling(s->png);
  png_read_update_info(s->png, s->info);
  h->width = png_get_image_width(s->png, s->info);
  h->height = png_get_image_height(s->png, s->info);
  h->channels = png_get_channels(s->png, s->info);
  h->bit_depth = png_get_bit_depth(s->png, s->info);
  h->colour_type = png_get_color_type(s->png, s->info);
  h->row_bytes = png_get_rowbytes(s->png, s->info);
  return true;
}

// An interlaced picture, all rows at once.
bool read_image(ReadStructs* s, png_bytepp rows) {
  if (setjmp(png_jmpbuf(s->png))) return false;
  png_read_image(s->png, rows);
  return true;
}

// The next row of a picture that is not interlaced.
bool read_row(ReadStructs* s, png_bytep row) {
  if (setjmp(png_jmpbuf(s->png))) return false;
  png_read_row(s->png, row, nullptr);
  return true;
}

bool read_end(ReadStructs* s) {
  if (setjmp(png_jmpbuf(s->png))) return false;
  png_read_end(s->png, nullptr);
  return true;
}

// One decoded row appended to the RGBA picture.
void append_rgba(std::vector<std::uint8_t>& rgba, const std::uint8_t* p, std::uint32_t width, int channels) {
  const std::size_t at = rgba.size();
  rgba.resize(at + std::size_t{width} * 4);
  std::uint8_t* o = rgba.data() + at;
  if (channels == 4) {
    std::memcpy(o, p, std::size_t{width} * 4);
    return;
  }
  const bool grey = channels < 3;
  for (std::uint32_t x = 0; x < width; ++x, p += channels, o += 4) {
    o[0] = p[0];
    o[1] = grey ? p[0] : p[1];
    o[2] = grey ? p[0] : p[2];
    o[3] = channels == 2 ? p[1] : 255;
  }
}

bool write_picture(Codec* codec, png_uint_32 width, png_uint_32 height, png_bytepp rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, codec, on_error, on_warning);
  if (!png) {
    std::snprintf(codec->message, sizeof codec->message, "cannot start the encoder");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    if (!info) std::snprintf(codec->message, sizeof codec->message, "cannot start the encoder");
    return false;
  }
  png_set_write_fn(png, codec, write_bytes, flush_bytes);
  // A quick zlib level: against the default it costs a few per cent of size on
  // face textures and saves three quarters of the time.
  png_set_compression_level(png, 3);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

rw_core::Error codec_failure(const Codec& codec) { return bad(std::string("png: ") + codec.message); }

}  // namespace

rw_core::Result<HeadTexture> decode_png(std::span<const std::uint8_t> png) {
  Codec codec;
  codec.input = png;
  ReadStructs s;
  s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &codec, on_error, on_warning);
  if (s.png) s.info = png_create_info_struct(s.png);
  if (!s.png || !s.info) return bad("png: cannot start the decoder");

  Header h;
  if (!read_header(&s, &codec, &h)) return codec_failure(codec);
  if (h.width < 1 || h.width > kMaxSide || h.height < 1 || h.height > kMaxSide)
    return bad("texture " + std::to_string(h.width) + " x " + std::to_string(h.height) + " out of bounds");

  // The decoded size, each row rounded up to whole bytes.
  const std::uint64_t bits =
      std::uint64_t{h.width} * static_cast<std::uint64_t>(h.channels) * static_cast<std::uint64_t>(h.bit_depth);
  const std::uint64_t row_size = (bits + 7) / 8;
  if (row_size > std::numeric_limits<std::uint64_t>::max() / h.height) return bad("png too large");
  const std::uint64_t size = row_size * h.height;
  if (size > std::numeric_limits<std::size_t>::max() || h.row_bytes < row_size) return bad("png too large");

  if (h.colour_type == PNG_COLOR_TYPE_PALETTE) return bad("png palette not expanded");
  const int channels = h.colour_type == PNG_COLOR_TYPE_GRAY         ? 1
                       : h.colour_type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                       : h.colour_type == PNG_COLOR_TYPE_RGB        ? 3
                                                                    : 4;
  if (h.bit_depth != 8 || h.channels != channels) return bad("png size");

  HeadTexture out;
  out.width = h.width;
  out.height = h.height;
  if (h.passes == 1) {
    // Row by row: the picture grows only as far as the data goes.
    std::vector<std::uint8_t> row(h.row_bytes);
    for (png_uint_32 y = 0; y < h.height; ++y) {
      if (!read_row(&s, row.data())) return codec_failure(codec);
      if (y == 0) out.rgba.reserve(std::size_t{h.width} * h.height * 4);
      append_rgba(out.rgba, row.data(), h.width, channels);
    }
  } else {
    // Interlaced: every pass spans the whole picture. Left uninitialised, as
    // the decoder writes every row before it is looked at.
    std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[h.row_bytes * h.height]);
    std::vector<png_bytep> rows(h.height);
    for (png_uint_32 y = 0; y < h.height; ++y) rows[y] = pixels.get() + std::size_t{y} * h.row_bytes;
    if (!read_image(&s, rows.data())) return codec_failure(codec);
    out.rgba.reserve(std::size_t{h.width} * h.height * 4);
    for (png_uint_32 y = 0; y < h.height; ++y) append_rgba(out.rgba, rows[y], h.width, channels);
  }
  if (!read_end(&s)) return codec_failure(codec);
  if (out.rgba.size() != std::size_t{h.width} * h.height * 4) return bad("png size");
  return out;
}

rw_core::Result<std::vector<std::uint8_t>> encode_png(const HeadTexture& texture) {
  Codec codec;
  const std::uint64_t needed = std::uint64_t{texture.width} * texture.height * 4;
  if (texture.rgba.size() < needed) {
    return bad("png: " + std::to_string(texture.width) + " x " + std::to_string(texture.height) + " pixels need " +
               std::to_string(needed) + " bytes, the picture holds " + std::to_string(texture.rgba.size()));
  }
  std::vector<std::uint8_t> out;
  codec.output = &out;
  // A picture without pixels has no rows; the encoder refuses its size.
  std::vector<png_bytep> rows(needed > 0 ? texture.height : 0);
  for (std::size_t y = 0; y < rows.size(); ++y)
    rows[y] = const_cast<png_bytep>(texture.rgba.data()) + y * texture.width * 4;
  if (!write_picture(&codec, texture.width, texture.height, rows.data())) return codec_failure(codec);
  return out;
}

}  // namespace rw_face::head_asset
