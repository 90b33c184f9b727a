// Writes small game archives (`.pak`, version 4) for tests, straight from the
// byte layout: header, 16-byte entry records, name area, member data.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace pak_fixture {

using Bytes = std::vector<std::uint8_t>;

inline void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

struct Record {
  std::uint32_t size = 0, offset = 0, name_word = 0, dir_word = 0;
};

// Header + records + the given name area, then `data`. Index length defaults
// to the end of the name area.
inline Bytes raw(const std::vector<Record>& records, const Bytes& names, const Bytes& data = {},
                 std::optional<std::uint32_t> index_length = std::nullopt) {
  Bytes b(92, 0);
  put32(b, 0, 4);
  std::memcpy(b.data() + 4, "IMMENSE PAKFILE V 4.0\r\n", 23);
  put32(b, 68, 0xA1A2A3A4);
  put32(b, 72, 0xB1B2B3B4);
  put32(b, 76, static_cast<std::uint32_t>(records.size()));
  put32(b, 80, 0xC1C2C3C4);
  std::size_t names_end = 92 + 16 * records.size() + names.size();
  put32(b, 84, index_length.value_or(static_cast<std::uint32_t>(names_end)));
  put32(b, 88, 0xD1D2D3D4);
  for (const auto& r : records) {
    std::size_t at = b.size();
    b.resize(at + 16);
    put32(b, at, r.size);
    put32(b, at + 4, r.offset);
    put32(b, at + 8, r.name_word);
    put32(b, at + 12, r.dir_word);
  }
  b.insert(b.end(), names.begin(), names.end());
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

struct Member {
  std::string directory;  // bytes as the name decodes (stored reversed)
  std::string name;
  Bytes data;
  std::uint16_t hash = 0x1234;
};

// Each member gets its own name record and directory string, in member order;
// data follows the name area in member order.
inline Bytes build(const std::vector<Member>& members, std::optional<std::uint32_t> index_length = std::nullopt) {
  std::vector<Record> records;
  Bytes names, data;
  for (const auto& m : members) {
    Record r;
    r.size = static_cast<std::uint32_t>(m.data.size());
    r.offset = static_cast<std::uint32_t>(data.size());
    r.name_word = static_cast<std::uint32_t>(names.size()) | 0x7F000000u;  // top bytes are ignored
    names.push_back(static_cast<std::uint8_t>(m.hash >> 8));
    names.push_back(static_cast<std::uint8_t>(m.hash));
    names.insert(names.end(), m.name.rbegin(), m.name.rend());
    names.push_back(0);
    r.dir_word = static_cast<std::uint32_t>(names.size()) | 0x5A000000u;
    names.insert(names.end(), m.directory.rbegin(), m.directory.rend());
    names.push_back(0);
    data.insert(data.end(), m.data.begin(), m.data.end());
    records.push_back(r);
  }
  return raw(records, names, data, index_length);
}

}  // namespace pak_fixture
