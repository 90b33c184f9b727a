// Whole-file reads and writes that must not be left half-done.
#pragma once

#include <filesystem>

#include "rw/io/cursor.hpp"

namespace rw_io {

// The whole file. Io error: "could not read {path}", then the system's reason.
Result<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path);

// Writes the bytes to a temporary file beside `path`, forces them to disk and
// moves the file over `path`. On failure the target is untouched and the
// temporary file is removed. Io error: "could not write {path}", then the reason.
Status write_file_atomic(const std::filesystem::path& path, ByteView bytes);
// The same with a temporary file name the caller chooses (it must lie beside
// the target).
Status write_file_atomic(const std::filesystem::path& path, ByteView bytes, const std::filesystem::path& tmp);

}  // namespace rw_io
