// Scratch folders with packages and game archives for the game-data tests.
// Packages are laid out from the package byte layout (header, index, name
// pool, payloads), game archives from the archive layout.
#pragma once

#include <stdlib.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gdfx {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

inline Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

inline void put(Bytes& b, std::uint64_t v, int width) {
  for (int i = 0; i < width; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

struct Member {
  std::string name;  // already normalised (lower case, '/')
  Bytes data;
  bool compressed = false;  // flagged as zstd; the payload is stored as given
};

// A package with every member stored, sorted by name.
inline Bytes package(std::vector<Member> members) {
  std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) { return a.name < b.name; });
  const std::uint64_t n = members.size();
  Bytes pool;
  for (const auto& m : members) pool.insert(pool.end(), m.name.begin(), m.name.end());
  const std::uint64_t pool_at = 80 + 56 * n, payload_at = pool_at + pool.size();
  Bytes out{0x45, 0x4C, 0x50, 0x41, 0x43, 0x4B, 0x00, 0x01};
  put(out, 1, 4);
  put(out, 1, 4);
  put(out, n, 8);
  put(out, 80, 8);
  put(out, 56 * n, 8);
  put(out, payload_at, 8);
  put(out, pool_at, 8);
  put(out, pool.size(), 8);
  put(out, 0, 8);
  put(out, static_cast<std::uint32_t>(::crc32(0, out.data(), 72)), 4);
  put(out, 0, 4);
  std::uint64_t name_at = 0, data_at = payload_at;
  for (const auto& m : members) {
    put(out, name_at, 4);
    put(out, m.name.size(), 2);
    put(out, m.compressed ? 1 : 0, 1);
    put(out, 0, 1);
    put(out, data_at, 8);
    put(out, m.data.size(), 8);
    put(out, m.data.size(), 8);
    put(out, static_cast<std::uint32_t>(::crc32(0, m.data.data(), static_cast<uInt>(m.data.size()))), 4);
    out.insert(out.end(), 20, 0);
    name_at += m.name.size();
    data_at += m.data.size();
  }
  out.insert(out.end(), pool.begin(), pool.end());
  for (const auto& m : members) out.insert(out.end(), m.data.begin(), m.data.end());
  return out;
}

inline Bytes package(std::initializer_list<std::pair<std::string_view, std::string_view>> members) {
  std::vector<Member> v;
  for (const auto& [name, text] : members) v.push_back(Member{std::string(name), bytes_of(text)});
  return package(std::move(v));
}

// A game archive (version 4): header, 16-byte records, names (hash word, then
// the name and the folder reversed, each ending in a zero byte), data.
struct PakMember {
  std::string directory;  // "data\\"
  std::string name;
  Bytes data;
};
inline Bytes pak(const std::vector<PakMember>& members) {
  auto put32 = [](Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  Bytes names, data, records;
  for (const auto& m : members) {
    Bytes r(16, 0);
    put32(r, 0, static_cast<std::uint32_t>(m.data.size()));
    put32(r, 4, static_cast<std::uint32_t>(data.size()));
    put32(r, 8, static_cast<std::uint32_t>(names.size()));
    names.push_back(0x12);
    names.push_back(0x34);
    names.insert(names.end(), m.name.rbegin(), m.name.rend());
    names.push_back(0);
    put32(r, 12, static_cast<std::uint32_t>(names.size()));
    names.insert(names.end(), m.directory.rbegin(), m.directory.rend());
    names.push_back(0);
    data.insert(data.end(), m.data.begin(), m.data.end());
    records.insert(records.end(), r.begin(), r.end());
  }
  Bytes b(92, 0);
  put32(b, 0, 4);
  std::memcpy(b.data() + 4, "IMMENSE PAKFILE V 4.0\r\n", 23);
  put32(b, 76, static_cast<std::uint32_t>(members.size()));
  put32(b, 84, static_cast<std::uint32_t>(92 + records.size() + names.size()));
  b.insert(b.end(), records.begin(), records.end());
  b.insert(b.end(), names.begin(), names.end());
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// A fresh folder under the temporary directory, removed with its contents.
class Scratch {
 public:
  Scratch() {
    std::string tmpl = (fs::temp_directory_path() / "rw-gamedata-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const fs::path& path() const { return path_; }
  fs::path operator/(std::string_view rel) const { return path_ / rel; }
  fs::path write(std::string_view rel, const Bytes& bytes) const {
    fs::path p = path_ / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
    return p;
  }
  fs::path write(std::string_view rel, std::string_view text) const { return write(rel, bytes_of(text)); }
  fs::path mkdir(std::string_view rel) const {
    fs::create_directories(path_ / rel);
    return path_ / rel;
  }

 private:
  fs::path path_;
};

// Sets or clears an environment variable for the life of the value.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = ::getenv(name)) old_ = old, had_ = true;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~EnvVar() {
    if (had_) ::setenv(name_, old_.c_str(), 1);
    else ::unsetenv(name_);
  }
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

}  // namespace gdfx
