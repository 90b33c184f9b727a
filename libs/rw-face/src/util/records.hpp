// Field readers and writers shared by the face library's strict JSON records
// (rigs, overrides, the faces manifest): fixed-length float arrays, optional
// values (missing or null), 32-bit integers, member stores for the field
// tables of rw-core's record reader, and the compact writer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "rw/core/json_read.hpp"
#include "rw/core/json_write.hpp"
#include "rw/core/result.hpp"
#include "rw/core/text.hpp"

namespace rw_face::util {

namespace json = rw_core::json;

// The error's lines as one message ("outer: inner").
std::string message_of(const rw_core::Error& e);

// An array of exactly N numbers, each rounded to a 32-bit float.
template <std::size_t N>
rw_core::Result<std::array<float, N>> read_floats(const json::Input& in) {
  const auto& node = in.node;
  if (node.type != json::Node::Type::Array) return in.invalid_type(rw_core::cat("an array of ", N, " numbers"));
  if (node.items.size() != N) {
    return in.error(rw_core::cat("invalid length ", node.items.size(), ", expected an array of ", N, " numbers"));
  }
  std::array<float, N> v{};
  for (std::size_t k = 0; k < N; ++k) {
    auto f = json::read_f32(json::Input{in.text, node.items[k]});
    if (!f) return std::move(f).error();
    v[k] = *f;
  }
  return v;
}

rw_core::Result<std::uint32_t> read_u32(const json::Input& in);

// Stores the value `Reader` reads into `Member` of the record.
template <auto Reader, auto Member, class T>
rw_core::Status store(const json::Input& in, T& out) {
  auto v = Reader(in);
  if (!v) return std::move(v).error();
  out.*Member = std::move(*v);
  return {};
}

// As store(), with null read as no value.
template <auto Reader, auto Member, class T>
rw_core::Status store_opt(const json::Input& in, T& out) {
  if (in.node.type == json::Node::Type::Null) {
    out.*Member = std::nullopt;
    return {};
  }
  auto v = Reader(in);
  if (!v) return std::move(v).error();
  out.*Member = std::move(*v);
  return {};
}

// Reads a nested record into `Member` by its field table.
template <class Rec, const json::RecordShape& Shape, const auto& Fields>
rw_core::Result<Rec> read_rec(const json::Input& in) {
  Rec r{};
  auto s = json::read_record<Rec>(in, Shape, std::span(Fields), r);
  if (!s) return std::move(s).error();
  return r;
}

// An object of key to record; a key given twice keeps the later record.
template <class Rec, const json::RecordShape& Shape, const auto& Fields>
rw_core::Result<std::map<std::string, Rec>> read_map(const json::Input& in) {
  if (in.node.type != json::Node::Type::Object) return in.invalid_type("a map");
  std::map<std::string, Rec> out;
  for (std::size_t m = 0; m < in.node.items.size(); ++m) {
    auto r = read_rec<Rec, Shape, Fields>(json::Input{in.text, in.node.items[m]});
    if (!r) return std::move(r).error();
    out[in.node.keys[m]] = std::move(*r);
  }
  return out;
}

// Writers of both JSON forms share these value calls.
template <class W, std::size_t N>
void write_floats(W& w, const std::array<float, N>& v) {
  w.begin_array();
  for (float f : v) w.f32(f);
  w.end_array();
}

template <class W>
void write_value(W& w, float v) {
  w.f32(v);
}
template <class W>
void write_value(W& w, bool v) {
  w.boolean(v);
}
template <class W>
void write_value(W& w, const std::string& v) {
  w.string(v);
}
template <class W, std::size_t N>
void write_value(W& w, const std::array<float, N>& v) {
  write_floats(w, v);
}

// The key and the value, or null when it is absent.
template <class W, class T>
void write_opt(W& w, std::string_view key, const std::optional<T>& v) {
  w.key(key);
  if (v) {
    write_value(w, *v);
  } else {
    w.null();
  }
}

// JSON without any white space; same calls as rw-core's pretty writer.
class CompactWriter {
 public:
  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  void key(std::string_view name);
  void null() { value("null"); }
  void boolean(bool v) { value(v ? "true" : "false"); }
  void string(std::string_view v);
  void f32(float v) { value(json::f32_text(v)); }
  void u64(std::uint64_t v) { value(std::to_string(v)); }

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void separate();
  void value(std::string_view text);
  void open(char c);
  void close(char c);

  std::string out_;
  bool first_ = true;  // nothing written yet in the open container
  bool after_key_ = false;
};

}  // namespace rw_face::util
