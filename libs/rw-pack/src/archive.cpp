#include "rw/pack/archive.hpp"

#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <utility>

#include <unistd.h>
#include <cerrno>

#include "file.hpp"
#include "rw/core/text.hpp"

namespace rw_pack {

using detail::File;
using rw_core::cat;

namespace {

std::atomic<std::uint64_t> g_bytes_read{0};

bool name_less(const ArchiveEntry& e, std::string_view name) { return std::string_view(e.name) < name; }

PackError missing_file(const std::filesystem::path& path, const std::string& error) {
  return PackError::missing(cat(path.string(), ": ", error));
}

// Decodes zstd frames into at most `limit` bytes. The buffer grows as output
// arrives, so a small frame that claims a large size costs what it produces.
std::optional<std::string> zstd_decode(ByteView in, std::uint64_t limit, std::vector<std::uint8_t>& out) {
  std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> ctx(ZSTD_createDCtx(), ZSTD_freeDCtx);
  if (!ctx) return std::string("cannot start the decoder");
  ZSTD_inBuffer src{in.data(), in.size(), 0};
  std::size_t done = 0;
  std::uint8_t spare = 0;
  for (;;) {
    if (done == out.size() && out.size() < limit)
      out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(limit, std::max<std::size_t>(2 * out.size(), 1u << 20))));
    const bool full = done == out.size();
    ZSTD_outBuffer dst{full ? &spare : out.data() + done, full ? 1 : out.size() - done, 0};
    const std::size_t consumed_before = src.pos;
    const std::size_t rc = ZSTD_decompressStream(ctx.get(), &dst, &src);
    if (ZSTD_isError(rc)) return std::string(ZSTD_getErrorName(rc));
    if (full && dst.pos > 0) return std::string(ZSTD_getErrorString(ZSTD_error_dstSize_tooSmall));
    done += dst.pos;
    if (rc == 0 && src.pos == src.size) break;
    // No input taken and no output made: the frame is cut short.
    if (dst.pos == 0 && src.pos == consumed_before) return std::string(ZSTD_getErrorString(ZSTD_error_srcSize_wrong));
  }
  out.resize(done);
  return std::nullopt;
}

PackResult<std::vector<std::uint8_t>> read_payload(int fd, const ArchiveEntry& e) {
  if (e.stored_size > kMaxMemberSize)
    return PackError::limit(cat("entry '", e.name, "' stores ", e.stored_size, " bytes, the ceiling is ", kMaxMemberSize));
  std::vector<std::uint8_t> out(static_cast<std::size_t>(e.stored_size));
  std::string err;
  if (!detail::read_exact_at(fd, e.payload_offset, out.data(), out.size(), err)) return PackError::corrupt(cat("entry '", e.name, "': ", err));
  g_bytes_read.fetch_add(out.size(), std::memory_order_relaxed);
  return out;
}

}  // namespace

std::uint64_t package_bytes_read() noexcept { return g_bytes_read.load(std::memory_order_relaxed); }

PackResult<std::vector<std::uint8_t>> read_region(int fd, std::uint64_t offset, std::uint64_t len) {
  std::string err;
  bool seek_ok = detail::seek_fd(fd, offset, err);
  std::vector<std::uint8_t> out;
  bool read_ok = false;
  if (seek_ok) {
    // The header has been validated against the file's length before any
    // region but the header block is read, so `len` is bounded by the file.
    out.assign(static_cast<std::size_t>(len), 0);
    read_ok = detail::read_exact_at(fd, offset, out.data(), out.size(), err);
  }
  if (!seek_ok) return PackError::missing(err);
  if (!read_ok) return PackError::malformed(cat("index at ", offset, ": ", err));
  return out;
}

PackResult<std::vector<ArchiveEntry>> parse_index(const Header& header, ByteView index, ByteView pool,
                                                  std::uint64_t file_len) {
  std::vector<ArchiveEntry> entries;
  if (header.entry_count == 0) return entries;
  entries.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(header.entry_count, 1'048'576)));
  for (std::uint64_t i = 0; i < header.entry_count; ++i) {
    RW_TRY_ASSIGN(EntryRecord r, EntryRecord::parse(index, static_cast<std::size_t>(kRecordSize * i)));
    RW_TRY_ASSIGN(std::string_view name, name_of(r, pool));
    if (!entries.empty() && !(std::string_view(entries.back().name) < name))
      return PackError::malformed(cat("the index is not sorted at '", name, "'"));
    if (r.original_size > kMaxMemberSize)
      return PackError::limit(
          cat("entry '", name, "' is ", r.original_size, " bytes, the ceiling is ", kMaxMemberSize));
    if (r.payload_offset > UINT64_MAX - r.stored_size) return PackError::malformed(cat("entry '", name, "' overflows"));
    const std::uint64_t end = r.payload_offset + r.stored_size;
    if (end > file_len)
      return PackError::malformed(cat("entry '", name, "' ends at ", end, ", the file is ", file_len, " bytes"));
    if (r.compression == Compression::Stored && r.stored_size != r.original_size)
      return PackError::malformed(
          cat("stored entry '", name, "' is ", r.stored_size, " bytes for ", r.original_size, " recorded"));
    entries.push_back(ArchiveEntry{std::string(name), r.compression, r.stored_size, r.original_size, r.crc32,
                                   r.payload_offset});
  }
  return entries;
}

PackResult<Archive> Archive::load(int fd, std::filesystem::path source,
                                  std::shared_ptr<const std::vector<std::uint8_t>> memory, std::uint64_t len) {
  auto region = [&](std::uint64_t offset, std::uint64_t n) -> PackResult<std::vector<std::uint8_t>> {
    if (!memory) return read_region(fd, offset, n);
    if (offset > memory->size() || memory->size() - offset < n)
      return PackError::malformed(cat("index at ", offset, ": unexpected end of file"));
    auto first = memory->begin() + static_cast<std::ptrdiff_t>(offset);
    return std::vector<std::uint8_t>(first, first + static_cast<std::ptrdiff_t>(n));
  };
  RW_TRY_ASSIGN(auto block, region(0, kHeaderBlock));
  RW_TRY_ASSIGN(Header header, Header::parse(block));
  RW_TRY(header.validate(len));
  RW_TRY_ASSIGN(auto index, region(header.index_offset, header.index_length));
  RW_TRY_ASSIGN(auto pool, region(header.name_pool_offset, header.name_pool_length));
  RW_TRY_ASSIGN(auto entries, parse_index(header, index, pool, len));
  Archive a;
  a.source_ = std::move(source);
  a.memory_ = std::move(memory);
  a.header_ = header;
  a.entries_ = std::move(entries);
  a.file_len_ = len;
  return a;
}

PackResult<Archive> Archive::open(const std::filesystem::path& path) {
  std::string err;
  auto file = File::open_read(path, err);
  if (!file) return missing_file(path, err);
  auto len = file->length(err);
  if (!len) return missing_file(path, err);
  return load(file->fd(), path, nullptr, *len);
}

PackResult<Archive> Archive::open_memory(std::shared_ptr<const std::vector<std::uint8_t>> bytes) {
  if (!bytes) bytes = std::make_shared<const std::vector<std::uint8_t>>();
  const std::uint64_t len = bytes->size();
  return load(-1, {}, std::move(bytes), len);
}

const ArchiveEntry* Archive::entry(std::string_view name) const {
  auto key = normalise_name(name);
  if (!key) return nullptr;
  auto it = std::lower_bound(entries_.begin(), entries_.end(), std::string_view(*key), name_less);
  if (it == entries_.end() || it->name != *key) return nullptr;
  return &*it;
}

std::uint64_t Archive::original_bytes() const {
  std::uint64_t sum = 0;
  for (const auto& e : entries_) sum += e.original_size;  // at most 4e6 x 1 GiB
  return sum;
}

PackResult<std::vector<std::uint8_t>> Archive::read(std::string_view name) const {
  const ArchiveEntry* e = entry(name);
  if (!e) return PackError::missing(std::string(name));
  return read_entry(*e);
}

PackResult<std::vector<std::uint8_t>> Archive::read_entry(const ArchiveEntry& e) const {
  if (memory_) return read_entry_with(e, -1);
  if (e.stored_size > kMaxMemberSize)
    return PackError::limit(cat("entry '", e.name, "' stores ", e.stored_size, " bytes, the ceiling is ", kMaxMemberSize));
  std::string err;
  auto file = File::open_read(source_, err);
  if (!file) return missing_file(source_, err);
  return read_entry_with(e, file->fd());
}

PackResult<std::vector<std::uint8_t>> Archive::read_entry_with(const ArchiveEntry& e, int fd) const {
  std::vector<std::uint8_t> stored;
  if (memory_) {
    if (e.payload_offset > memory_->size() || memory_->size() - e.payload_offset < e.stored_size)
      return PackError::corrupt(cat("entry '", e.name, "': unexpected end of file"));
    if (e.stored_size > kMaxMemberSize)
      return PackError::limit(
          cat("entry '", e.name, "' stores ", e.stored_size, " bytes, the ceiling is ", kMaxMemberSize));
    auto first = memory_->begin() + static_cast<std::ptrdiff_t>(e.payload_offset);
    stored.assign(first, first + static_cast<std::ptrdiff_t>(e.stored_size));
  } else {
    RW_TRY_ASSIGN(stored, read_payload(fd, e));
  }
  std::vector<std::uint8_t> out;
  if (e.compression == Compression::Zstd) {
    // original_size is at most 1 GiB (checked when the index was read).
    if (auto failure = zstd_decode(stored, e.original_size, out))
      return PackError::corrupt(cat("entry '", e.name, "': zstd: ", *failure));
    std::vector<std::uint8_t>().swap(stored);
  } else {
    out = std::move(stored);
  }
  if (out.size() != e.original_size)
    return PackError::corrupt(cat("entry '", e.name, "': ", out.size(), " bytes read, ", e.original_size, " recorded"));
  const std::uint32_t crc = crc32(out);
  if (crc != e.crc32)
    return PackError::corrupt(cat("entry '", e.name, "': hash ", hex8(crc), ", stored ", hex8(e.crc32)));
  return out;
}

std::optional<std::vector<std::uint8_t>> Archive::read_prefix(std::string_view name, std::size_t n) const {
  const ArchiveEntry* e = entry(name);
  if (!e || e->compression == Compression::Zstd) return std::nullopt;
  const auto len = static_cast<std::size_t>(std::min<std::uint64_t>(n, e->stored_size));
  if (memory_) {
    if (e->payload_offset > memory_->size() || memory_->size() - e->payload_offset < len) return std::nullopt;
    auto first = memory_->begin() + static_cast<std::ptrdiff_t>(e->payload_offset);
    return std::vector<std::uint8_t>(first, first + static_cast<std::ptrdiff_t>(len));
  }
  std::string err;
  auto file = File::open_read(source_, err);
  if (!file) return std::nullopt;
  std::vector<std::uint8_t> out(len);
  if (!file->read_exact_at(e->payload_offset, out.data(), len, err)) return std::nullopt;
  g_bytes_read.fetch_add(len, std::memory_order_relaxed);
  return out;
}

PackResult<EntryReader> Archive::open_reader() const {
  if (memory_) return EntryReader(this, -1);
  std::string err;
  auto file = File::open_read(source_, err);
  if (!file) return missing_file(source_, err);
  return EntryReader(this, file->release());
}

EntryReader::EntryReader(EntryReader&& o) noexcept : archive_(o.archive_), fd_(std::exchange(o.fd_, -1)) {}
EntryReader& EntryReader::operator=(EntryReader&& o) noexcept {
  if (this != &o) {
    File(fd_).close();
    archive_ = o.archive_;
    fd_ = std::exchange(o.fd_, -1);
  }
  return *this;
}
EntryReader::~EntryReader() { File(fd_).close(); }

PackResult<std::vector<std::uint8_t>> EntryReader::read(std::string_view name) const {
  const ArchiveEntry* e = archive_->entry(name);
  if (!e) return PackError::missing(std::string(name));
  return archive_->read_entry_with(*e, fd_);
}

// ---- stored members read in place ----------------------------------------

PackResult<StoredEntry> Archive::open_stored(std::string_view name) const {
  const ArchiveEntry* e = entry(name);
  if (!e) return PackError::missing(std::string(name));
  if (e->compression != Compression::Stored)
    return PackError::malformed(cat("'", name, "' is compressed; a seekable read needs a stored entry"));
  if (e->stored_size > kMaxMemberSize)
    return PackError::limit(cat("entry '", name, "' stores ", e->stored_size, " bytes, the ceiling is ", kMaxMemberSize));
  StoredEntry out;
  out.name_ = e->name;
  out.size_ = e->stored_size;
  out.payload_offset_ = e->payload_offset;
  out.crc32_ = e->crc32;
  if (memory_) {
    out.memory_ = memory_;
  } else {
    std::string err;
    auto file = File::open_read(source_, err);
    if (!file) return missing_file(source_, err);
    out.fd_ = file->release();
  }
  return out;
}

StoredEntry::StoredEntry(StoredEntry&& o) noexcept
    : name_(std::move(o.name_)),
      size_(o.size_),
      payload_offset_(o.payload_offset_),
      crc32_(o.crc32_),
      position_(o.position_),
      running_(o.running_),
      in_order_(o.in_order_),
      memory_(std::move(o.memory_)),
      fd_(std::exchange(o.fd_, -1)) {}

StoredEntry& StoredEntry::operator=(StoredEntry&& o) noexcept {
  if (this != &o) {
    File(fd_).close();
    name_ = std::move(o.name_);
    size_ = o.size_;
    payload_offset_ = o.payload_offset_;
    crc32_ = o.crc32_;
    position_ = o.position_;
    running_ = o.running_;
    in_order_ = o.in_order_;
    memory_ = std::move(o.memory_);
    fd_ = std::exchange(o.fd_, -1);
  }
  return *this;
}

StoredEntry::~StoredEntry() { File(fd_).close(); }

void StoredEntry::seek(std::uint64_t position) {
  position_ = position;
  in_order_ = position == 0;
  running_ = 0;
}

PackResult<std::size_t> StoredEntry::read(std::span<std::uint8_t> dest) {
  if (dest.empty()) return std::size_t{0};
  if (position_ >= size_) {
    if (in_order_ && position_ == size_ && running_ != crc32_)
      return PackError::io(cat("stored entry '", name_, "': hash ", hex8(running_), ", stored ", hex8(crc32_)));
    return std::size_t{0};
  }
  const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(dest.size(), size_ - position_));
  const std::uint64_t at = payload_offset_ > UINT64_MAX - position_ ? UINT64_MAX : payload_offset_ + position_;
  std::size_t got = 0;
  if (memory_) {
    if (at < memory_->size()) {
      got = static_cast<std::size_t>(std::min<std::uint64_t>(n, memory_->size() - at));
      std::memcpy(dest.data(), memory_->data() + at, got);
    }
  } else {
    for (;;) {
      if (at > static_cast<std::uint64_t>(INT64_MAX)) return PackError::io("Invalid argument");
      const ssize_t r = ::pread(fd_, dest.data(), n, static_cast<off_t>(at));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return PackError::io(detail::os_error());
      got = static_cast<std::size_t>(r);
      break;
    }
    g_bytes_read.fetch_add(got, std::memory_order_relaxed);
  }
  // Short of the member's end with nothing left to read: the package was cut.
  if (got == 0) return PackError::io(cat("stored entry '", name_, "': unexpected end of file"));
  if (in_order_) running_ = crc32(ByteView(dest.data(), got), running_);
  position_ += got;
  return got;
}

PackResult<std::vector<std::uint8_t>> StoredEntry::read_all() {
  seek(0);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size_), 0);
  std::size_t done = 0;
  while (done < out.size()) {
    auto n = read(std::span<std::uint8_t>(out.data() + done, out.size() - done));
    if (!n) return PackError::corrupt(cat("stored entry: ", n.error().text()));
    done += *n;
  }
  // The read at the end checks the CRC-32.
  std::uint8_t probe[1];
  if (auto end = read(probe); !end) return PackError::corrupt(cat("stored entry: ", end.error().text()));
  return out;
}

}  // namespace rw_pack
