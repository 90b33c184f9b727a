#include "rw/image/pixel.hpp"

#include <ostream>

#include "rw/core/debug.hpp"

namespace rw_image {

std::string PixelFormat::label() const {
  switch (kind) {
    case Kind::Bc1: return "DXT1";
    case Kind::Bc2: return "DXT3";
    case Kind::Bc3: return "DXT5";
    case Kind::Bc4: return "BC4";
    case Kind::Bc5: return "BC5";
    case Kind::Bc7: return "BC7";
    case Kind::Masked: return bits == 32 ? "RGBA8" : "masked";
    case Kind::TgaTrueColour: return bits == 24 ? "BGR8" : bits == 32 ? "BGRA8" : "truecolour";
    case Kind::TgaGreyscale: return "grey8";
  }
  return "";
}

namespace {
std::string_view variant_name(PixelFormat::Kind kind) {
  using K = PixelFormat::Kind;
  switch (kind) {
    case K::Bc1: return "Bc1";
    case K::Bc2: return "Bc2";
    case K::Bc3: return "Bc3";
    case K::Bc4: return "Bc4";
    case K::Bc5: return "Bc5";
    case K::Bc7: return "Bc7";
    case K::Masked: return "Masked";
    case K::TgaTrueColour: return "TgaTrueColour";
    case K::TgaGreyscale: return "TgaGreyscale";
  }
  return "";
}
}  // namespace

void debug_fmt(std::string& out, const PixelFormat& format) {
  rw_core::debug::Struct s(out, variant_name(format.kind));
  if (format.kind == PixelFormat::Kind::Masked || format.kind == PixelFormat::Kind::TgaTrueColour) {
    s.field("bits", format.bits);
  }
  s.finish();
}

void PrintTo(const PixelFormat& format, std::ostream* os) {
  std::string text;
  debug_fmt(text, format);
  *os << text;
}

}  // namespace rw_image
