// Making new packages out of existing ones without unpacking them: patching a
// base package and composing members of several packages and loose files.
// Members taken over from a package move as their stored bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rw/pack/format.hpp"

namespace rw_pack::patch {

struct PatchFile {
  PatchFile(std::string_view name, const std::filesystem::path& path) : name(name), path(path) {}
  std::string name;  // normalised when the patch is planned
  std::filesystem::path path;
};

struct PatchPlan {
  std::vector<std::string> remove;
  std::vector<PatchFile> replace;  // added, or replacing a member of that name
  // A removal the base does not hold is reported in `absent` instead of failing.
  bool tolerate_absent = false;
};

struct ComposeEntry {
  enum class Kind : std::uint8_t { Member, File };
  // The member `name` of the package at `path`, taken over raw.
  static ComposeEntry member(std::string_view name, const std::filesystem::path& package) {
    return {Kind::Member, std::string(name), package};
  }
  // The file at `path`, packed as member `name`.
  static ComposeEntry file(std::string_view name, const std::filesystem::path& path) {
    return {Kind::File, std::string(name), path};
  }
  Kind kind;
  std::string name;
  std::filesystem::path path;
};

struct PatchReport {
  std::vector<std::string> absent;  // removals the base did not hold, in byte order
  std::uint64_t entries = 0;
  std::uint64_t removed = 0;
  std::uint64_t replaced = 0;
  std::uint64_t added = 0;  // when composing: the entries composed
  std::uint64_t size = 0;
  std::uint64_t copied_bytes = 0;
  std::uint64_t packed_bytes = 0;
  std::uint64_t checked_entries = 0;
  std::uint64_t verified_bytes = 0;
};

// Applies `plan` to the package at `base` and writes the result to `output`,
// or over `base` itself when no output is given. The target is replaced only
// by a complete, reopened and checked file; on failure it is left as it was.
PackResult<PatchReport> patch_archive(const std::filesystem::path& base, const PatchPlan& plan,
                                      const std::optional<std::filesystem::path>& output, const Progress& progress);

PackResult<PatchReport> compose_archive(const std::vector<ComposeEntry>& entries, const std::filesystem::path& output,
                                        const Progress& progress);

}  // namespace rw_pack::patch
