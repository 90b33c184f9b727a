// Packing source files straight into a package file, one member in memory at
// a time, and verifying a package against its sources.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "rw/pack/format.hpp"

namespace rw_pack::stream {

struct Range {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

struct StreamInput {
  std::string name;  // any spelling; normalised when packing and verifying
  std::filesystem::path path;
  std::optional<Range> range;              // none: the whole file
  std::optional<std::uint64_t> size_hint;  // callers' own record; not consulted
};

struct PackedEntry {
  std::string name;
  std::uint64_t original_size = 0;
  std::uint64_t stored_size = 0;
  bool compressed = false;
  bool operator==(const PackedEntry&) const = default;
};

struct StreamReport {
  std::vector<PackedEntry> entries;  // in the package's (name) order
  std::uint64_t bytes = 0;           // the finished file's size
};

// Writes "{output}.tmp" beside the output, forces it to disk and moves it over
// the output; on failure or cancellation the temporary file is removed and an
// existing output is left as it was. `progress` gets each member's size.
PackResult<StreamReport> pack_files(const std::filesystem::path& output, std::vector<StreamInput> inputs,
                                    const Progress& progress);

// The number of members checked: every source matches its member's size and
// CRC-32 and every member reads back. `progress` gets each source's size.
PackResult<std::uint64_t> verify_files(const std::filesystem::path& package, const std::vector<StreamInput>& inputs,
                                       const Progress& progress);

// Io "{word} {path}: {error}", as the packer reports file-system failures.
PackError io(std::string_view word, const std::filesystem::path& path, const std::error_code& error);

// Names of already compressed formats, which are stored as they are.
bool stored_by_extension(std::string_view name);

}  // namespace rw_pack::stream
