#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "rw/core/text.hpp"
#include "rw/render/scene/art.hpp"
#include "rw/image/ktx2.hpp"
#include "util/path.hpp"

namespace rw_render::art {

namespace fs = std::filesystem;
using texture_source::Fetched;
using texture_source::Outcome;

namespace {

// One archive file held open by a thread between reads.
class HeldArchive {
 public:
  HeldArchive() = default;
  HeldArchive(const HeldArchive&) = delete;
  HeldArchive& operator=(const HeldArchive&) = delete;
  ~HeldArchive() { close(); }

  bool holds(const fs::path& path) const { return fd_ >= 0 && parts_ == util::path_components(path); }
  // Opens `path` in place of the held file; false with errno set on failure.
  bool open(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    close();
    fd_ = fd;
    parts_ = util::path_components(path);
    return true;
  }
  int fd() const { return fd_; }

 private:
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    parts_.clear();
  }
  int fd_ = -1;
  std::vector<fs::path> parts_;
};

thread_local HeldArchive HELD_ARCHIVE;

rw_core::Error read_error(const fs::path& archive, std::uint64_t offset, std::string_view why) {
  return rw_core::Error(rw_core::ErrorKind::Io, rw_core::cat("read ", util::path_text(archive), " at ", offset, ": ", why));
}

bool has_separator(std::string_view name) { return name.find_first_of("/\\") != std::string_view::npos; }

}  // namespace

rw_core::Result<std::vector<std::uint8_t>> Through::read(const fs::path& archive, std::uint64_t offset,
                                                         std::uint32_t size) const {
  HeldArchive& held = HELD_ARCHIVE;
  if (!held.holds(archive) && !held.open(archive)) return read_error(archive, offset, std::strerror(errno));
  // The stated length comes from the archive's index, which may be damaged:
  // the member must lie inside the file before its buffer is made.
  struct stat info {};
  if (::fstat(held.fd(), &info) != 0) return read_error(archive, offset, std::strerror(errno));
  const std::uint64_t file_size = static_cast<std::uint64_t>(info.st_size);
  if (offset > file_size || size > file_size - offset) {
    return read_error(archive, offset, rw_core::cat("the member's ", size, " bytes pass the end of the file (",
                                                    file_size, " bytes)"));
  }
  std::vector<std::uint8_t> out(size);
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::pread(held.fd(), out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return read_error(archive, offset, std::strerror(errno));
    if (n == 0) return read_error(archive, offset, "unexpected end of file");
    done += static_cast<std::size_t>(n);
  }
  return out;
}

Outcome SourceLookup::bytes(std::string_view name) const {
  if (!has_separator(name)) {
    if (const auto chosen = curated.path_of(name)) {
      const std::string shown = util::path_text(chosen->path);
      const auto unusable = [&](std::string_view why) {
        std::cerr << "curated: " << shown << " unusable (" << why << "); reading the shipped texture\n";
      };
      auto read = curated.read_file(chosen->path);
      if (const auto* failure = std::get_if<std::string>(&read)) {
        unusable(*failure);
      } else if (const auto& data = std::get<curated::Bytes>(read); !rw_image::Ktx2Image::is_ktx2(data)) {
        unusable("not KTX2");
      } else {
        auto blocks = curated::CuratedTextures::blocks_of(data);
        if (const auto* parse_failure = std::get_if<std::string>(&blocks)) {
          unusable(*parse_failure);
        } else {
          curated::count_curated_load(chosen->is_hd);
          return {Fetched::blocks(std::move(std::get<rw_image::BlockImage>(blocks)))};
        }
      }
    }
  }
  curated::RAW_LOADS.fetch_add(1, std::memory_order_relaxed);
  auto shipped = vfs.read_virtual_with(rw_core::cat("texture/", name), Through{});
  if (!shipped) return Outcome::failure(shipped.error().display());
  return {Fetched::bytes(std::move(*shipped))};
}

Outcome Art::source_bytes(std::string_view name) const {
  if (const auto& job = prefetched.get()) {
    if (auto answer = job->take_if_ready(name)) return std::move(*answer);
  }
  if (!has_separator(name)) {
    if (const auto chosen = curated.path_of(name)) {
      auto read = curated.read_file(chosen->path);
      if (auto* data = std::get_if<curated::Bytes>(&read)) {
        if (std::holds_alternative<rw_image::BlockImage>(curated::CuratedTextures::blocks_of(*data))) {
          curated::count_curated_load(chosen->is_hd);
          return {Fetched::bytes(std::move(*data))};
        }
      }
    }
  }
  Outcome looked_up = SourceLookup{curated, *vfs}.bytes(name);
  if (const Fetched* f = looked_up.fetched(); f && f->as_bytes()) return looked_up;
  for (const std::string_view extension : {"ktx2", "dds", "tga"}) {
    if (auto bytes = read(rw_core::cat("texture/", name, ".", extension))) return {Fetched::bytes(std::move(*bytes))};
  }
  return looked_up;
}

}  // namespace rw_render::art
