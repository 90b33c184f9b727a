#include "rw/save/savefile.hpp"

#include "memo.hpp"
#include "rw/core/text.hpp"
#include "rw/io/chunkfile.hpp"
#include "rw/io/file.hpp"
#include "util/bytes.hpp"
#include "util/container.hpp"

namespace rw_save {

using rw_core::cat;

namespace {

constexpr std::uint32_t kSaveContainerVersion = 3;
constexpr std::uint32_t kCharacterFileType = 0xA1;

SaveClass decide_class(const std::vector<SaveChunk>& chunks) {
  bool game = false;
  for (const SaveChunk& c : chunks) {
    if (c.id == kCharSaveChunk && c.instance == 0) return SaveClass::CharacterSave;
    if (c.id == kSaveInfoChunk || (c.id == kDumpChunk && c.instance == 0)) game = true;
  }
  return game ? SaveClass::GameSave : SaveClass::Unknown;
}

}  // namespace

SaveFile::SaveFile() : memo_(std::make_shared<detail::MemoCell>()) {}
SaveFile::SaveFile(SaveFile&&) noexcept = default;
SaveFile& SaveFile::operator=(SaveFile&&) noexcept = default;
SaveFile::~SaveFile() = default;

Result<SaveFile> SaveFile::open(ByteView bytes) { return open(Bytes(bytes.begin(), bytes.end())); }

Result<SaveFile> SaveFile::open(Bytes&& bytes) {
  RW_TRY_ASSIGN(rw_io::ChunkFile file, rw_io::ChunkFile::parse(bytes));
  if (file.version != kSaveContainerVersion)
    return Error(ErrorKind::Unsupported,
                 cat("container version ", file.version, " is not ", kSaveContainerVersion,
                     ": every save uses the v3 container, and this reader does not re-interpret another layout"));
  RW_TRY_ASSIGN(std::vector<SaveChunk> chunks, util::inflate_chunks(file, bytes));

  SaveFile save;
  save.class_ = decide_class(chunks);
  const std::uint32_t file_type = file.header_words[1];
  if (save.class_ == SaveClass::CharacterSave && file_type != kCharacterFileType)
    save.notes_.push_back(SaveNote{cat("header fileType is 0x", util::upper_hex(file_type, 2),
                                       ", not 0xA1; the class is decided by the 0x1B59 chunk, not by this word"),
                                   std::nullopt});
  if (save.class_ == SaveClass::Unknown)
    save.notes_.push_back(
        SaveNote{cat("class Unknown: no 0x1B59 chunk and no 0x2F/0x24 chunk (header fileType 0x",
                     util::upper_hex(file_type, 2), ", ", chunks.size(),
                     " chunks); the bytes are preserved and nothing was guessed"),
                 std::nullopt});
  save.open_notes_ = save.notes_.size();
  save.magic_ = file.magic;
  save.version_ = file.version;
  save.word_8_ = file.header_words[0];
  save.word_12_ = file.header_words[1];
  save.word_16_ = file.header_words[2];
  save.chunks_ = std::move(chunks);
  save.source_ = std::move(bytes);
  return save;
}

Result<SaveFile> SaveFile::parse(ByteView bytes) {
  RW_TRY_ASSIGN(SaveFile save, open(bytes));
  RW_TRY(save.project(false));
  return save;
}

Result<SaveFile> SaveFile::parse_named(ByteView bytes, std::string_view name) {
  auto save = parse(bytes);
  if (!save.ok()) return std::move(save).error().context(cat("in ", name));
  return save;
}

Result<SaveFile> SaveFile::load(const std::filesystem::path& path) {
  auto bytes = rw_io::read_file(path);
  if (!bytes.ok()) {
    // The reader's last line is the system's own reason.
    const auto& lines = bytes.error().context();
    std::vector<std::string> out{cat("read ", path.string())};
    if (lines.size() > 1) out.push_back(lines.back());
    return Error(ErrorKind::Io, std::move(out));
  }
  return parse_named(bytes.value(), path.string());
}

const SaveChunk* SaveFile::chunk(std::uint16_t id, std::uint16_t instance) const {
  for (const SaveChunk& c : chunks_)
    if (c.id == id && c.instance == instance) return &c;
  return nullptr;
}

const SaveChunk* Dump::chunk(std::uint16_t id, std::uint16_t instance) const {
  for (const SaveChunk& c : chunks)
    if (c.id == id && c.instance == instance) return &c;
  return nullptr;
}

Result<ByteView> SaveFile::stored_payload(std::size_t index) const {
  if (index >= chunks_.size())
    return Error(ErrorKind::Parse, cat("no chunk at index ", index, " (", chunks_.size(), " chunks)"));
  const SaveChunk& c = chunks_[index];
  if (c.offset > UINT64_MAX - c.stored_size)
    return Error(ErrorKind::Parse, cat("chunk ", util::raw_id(c.raw_id), " payload offset overflowed"));
  const std::uint64_t end = c.offset + c.stored_size;
  if (end > source_.size())
    return Error(ErrorKind::Parse, cat("chunk ", util::raw_id(c.raw_id), " payload [0x", rw_core::hex(c.offset),
                                       "..0x", rw_core::hex(end), ") is outside the ", source_.size(),
                                       " bytes of the source"));
  return ByteView(source_).subspan(static_cast<std::size_t>(c.offset), c.stored_size);
}

Result<Bytes> SaveFile::reseal_with() const {
  RW_TRY_ASSIGN(rw_io::ChunkFile file, rw_io::ChunkFile::parse(source_));
  std::vector<ByteView> stored;
  stored.reserve(chunks_.size());
  for (std::size_t i = 0; i < chunks_.size(); ++i) {
    RW_TRY_ASSIGN(ByteView s, stored_payload(i));
    stored.push_back(s);
  }
  return file.write(std::span<const ByteView>(stored));
}

Result<Bytes> SaveFile::reseal() const {
  RW_TRY_ASSIGN(Bytes out, reseal_with());
  if (out.size() != source_.size())
    return Error(ErrorKind::Parse, cat("reseal produced ", out.size(), " bytes, the source is ", source_.size()))
        .context("the re-emitted container does not match the source length");
  return out;
}

// ---- Dumps -----------------------------------------------------------------

std::optional<std::string> dump_name(ByteView payload) {
  if (payload.size() < kDumpNameField) return std::nullopt;
  std::size_t n = 0;
  while (n < kDumpNameField && payload[n] != 0) ++n;
  return rw_core::lossy_utf8(std::string_view(reinterpret_cast<const char*>(payload.data()), n));
}

std::vector<std::string> SaveFile::dump_names() const {
  std::vector<std::string> names;
  for (const SaveChunk& c : chunks_)
    if (c.id == kDumpChunk)
      if (auto name = dump_name(c.payload)) names.push_back(std::move(*name));
  return names;
}

Result<Dump> SaveFile::dump(std::string_view name) const {
  auto found = util::find_dump(chunks_, name);
  if (!found) return Error(ErrorKind::Schema, cat("no platform dump named ", name));
  const std::size_t index = found->index;
  std::string stored_name = std::move(found->name);

  bool asked_before = false;
  if (memo_) {
    std::lock_guard lock(memo_->mutex);
    if (memo_->state) {
      if (auto it = memo_->state->parsed.find(index); it != memo_->state->parsed.end()) return Dump(*it->second);
      asked_before = !memo_->state->requested.insert(index).second;
    }
  }

  const ByteView payload(chunks_[index].payload);
  const auto at = rw_io::nested_container_offset(payload);
  if (!at || *at != kDumpNameField)
    return Error(ErrorKind::Parse, cat("dump ", stored_name, ": no container after the name"));
  const ByteView nested = payload.subspan(kDumpNameField);
  RW_TRY_ASSIGN(rw_io::ChunkFile file, rw_io::ChunkFile::parse(nested));
  RW_TRY_ASSIGN(std::vector<SaveChunk> chunks, util::inflate_chunks(file, nested));
  Dump dump{std::move(stored_name), std::move(chunks), index};

  if (asked_before && memo_) {
    std::lock_guard lock(memo_->mutex);
    if (memo_->state) memo_->state->parsed[index] = std::make_shared<const Dump>(dump);
  }
  return dump;
}

std::optional<DumpMemoGuard> SaveFile::memo_dumps() const {
  if (!memo_) return std::nullopt;
  std::lock_guard lock(memo_->mutex);
  if (memo_->state) return std::nullopt;
  memo_->state.emplace();
  return DumpMemoGuard(memo_);
}

std::optional<MemoState> SaveFile::memo_state() const {
  if (!memo_) return std::nullopt;
  std::lock_guard lock(memo_->mutex);
  return memo_->state;
}

void DumpMemoGuard::release() noexcept {
  // The cell may die with this reference: unlock before letting it go.
  std::shared_ptr<detail::MemoCell> cell = std::move(cell_);
  if (!cell) return;
  std::lock_guard lock(cell->mutex);
  cell->state.reset();
}

DumpMemoGuard& DumpMemoGuard::operator=(DumpMemoGuard&& other) noexcept {
  if (this != &other) {
    release();
    cell_ = std::move(other.cell_);
  }
  return *this;
}

DumpMemoGuard::~DumpMemoGuard() { release(); }

}  // namespace rw_save
