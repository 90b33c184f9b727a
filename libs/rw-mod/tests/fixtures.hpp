// Test-side helpers: a scratch folder and small file writers.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "rw/mod/package.hpp"
#include "rw/pack/writer.hpp"

namespace rw_mod::test {

namespace fs = std::filesystem;

class Scratch {
 public:
  Scratch() {
    static std::atomic<int> counter{0};
    root_ = fs::temp_directory_path() /
            ("rw-mod-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  const fs::path& root() const { return root_; }
  fs::path operator/(std::string_view rel) const { return root_ / rel; }

  fs::path write(std::string_view rel, std::string_view text) const {
    const fs::path p = root_ / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    return p;
  }
  fs::path write(std::string_view rel, const std::vector<std::uint8_t>& bytes) const {
    return write(rel, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  fs::path mkdir(std::string_view rel) const {
    fs::create_directories(root_ / rel);
    return root_ / rel;
  }

 private:
  fs::path root_;
};

inline std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

// A package file written with the package format's writer from members
// given verbatim (the index text included), without the mod layer.
inline std::vector<std::uint8_t> raw_package(const std::vector<std::pair<std::string, std::string>>& members) {
  rw_pack::PackWriter w;
  for (const auto& [name, text] : members) w.add(rw_pack::EntryInput{name, bytes_of(text), std::nullopt});
  return std::move(w).finish().value();
}

// A mod package holding "rwmod.json" (the id, then `manifest_rest` verbatim
// inside the object) and the given files.
inline std::vector<std::uint8_t> mod_package(const std::string& id,
                                             const std::vector<std::pair<std::string, std::string>>& files,
                                             const std::string& manifest_rest = "") {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> members{
      {"rwmod.json", bytes_of(R"({"id": ")" + id + "\"" + manifest_rest + "}")}};
  for (const auto& [name, text] : files) members.emplace_back(name, bytes_of(text));
  return *package::build(id, "1", std::nullopt, std::move(members));
}

// FNV-1a 64 of `text`, written independently of the library's helpers.
inline std::string fnv_hex(std::string_view text) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

// A CONTENTS.txt for the given members (name, content), written by hand.
inline std::string index_for(std::string_view mod, const std::vector<std::pair<std::string, std::string>>& files,
                             std::string_view stream = "") {
  std::string out = "emberlane.package.v2\nmod " + std::string(mod) + "\nversion 1.0\nmod set none\nfiles " +
                    std::to_string(files.size()) + "\n";
  for (const auto& [name, text] : files) {
    out += fnv_hex(text) + " " + std::to_string(text.size()) + " " + name + "\n";
  }
  if (!stream.empty()) out += "stream " + std::string(stream) + "\n";
  return out;
}

}  // namespace rw_mod::test
