// Reads arbitrary bytes as a small record: whatever the text, the reader
// answers a value or an error, and an error always names a position.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "rw/core/json_read.hpp"

namespace {

struct Record {
  std::string name;
  std::uint64_t count = 0;
  float scale = 0;
};

template <class T, auto Reader, auto Member>
rw_core::Status store(const rw_core::json::Input& in, Record& r) {
  auto v = Reader(in);
  if (!v) return std::move(v).error();
  r.*Member = *v;
  return {};
}

constexpr rw_core::json::Field<Record> kFields[] = {
    {"name", false, store<std::string, rw_core::json::read_string, &Record::name>},
    {"count", true, store<std::uint64_t, rw_core::json::read_u64, &Record::count>},
    {"scale", false, store<float, rw_core::json::read_f32, &Record::scale>},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto tree = rw_core::json::parse(text);
  if (!tree) {
    if (tree.error().context().empty() || tree.error().context()[0].find(" at line ") == std::string::npos)
      __builtin_trap();
    return 0;
  }
  Record r;
  for (bool refuse : {false, true}) {
    auto read = rw_core::json::read_record<Record>(rw_core::json::Input{text, *tree},
                                                   rw_core::json::RecordShape{"Record", refuse}, kFields, r);
    if (!read && read.error().context()[0].find(" at line ") == std::string::npos) __builtin_trap();
  }
  return 0;
}
