#include "util/records.hpp"

namespace rw_face::util {

std::string message_of(const rw_core::Error& e) {
  std::string out;
  const auto& lines = e.context();
  for (const auto& line : lines) {
    if (!out.empty()) out += ": ";
    out += line;
  }
  return out;
}

rw_core::Result<std::uint32_t> read_u32(const json::Input& in) {
  if (in.node.type != json::Node::Type::UInt) return in.invalid_type("u32");
  if (in.node.u > 0xFFFFFFFFull) {
    return in.error(rw_core::cat("invalid value: integer `", in.node.u, "`, expected u32"));
  }
  return static_cast<std::uint32_t>(in.node.u);
}

void CompactWriter::separate() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!first_) out_ += ',';
  first_ = false;
}

void CompactWriter::value(std::string_view text) {
  separate();
  out_ += text;
}

void CompactWriter::open(char c) {
  separate();
  out_ += c;
  first_ = true;
}

void CompactWriter::close(char c) {
  out_ += c;
  first_ = false;
}

void CompactWriter::key(std::string_view name) {
  separate();
  json::append_escaped(out_, name);
  out_ += ':';
  after_key_ = true;
}

void CompactWriter::string(std::string_view v) {
  separate();
  json::append_escaped(out_, v);
}

}  // namespace rw_face::util
