// A retail save: a version-3 chunk container whose chunks are all inflated
// once at open, with the save's class, remarks made while reading it, the
// decoded fields of the chunks it understands and a coverage of every byte.
// What the system does not change it writes back exactly as read: unchanged
// chunks are copied as stored, so a save opened and written without edits is
// the source file again. The platform dumps (chunk 0x24: a 63-byte name field
// and a nested container) are read on demand, through an optional memo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "rw/save/charsave.hpp"
#include "rw/save/coverage.hpp"
#include "rw/save/text.hpp"

namespace rw_save {

// Top-level chunk ids the save reads or writes.
inline constexpr std::uint16_t kSaveNameChunk = 0x001C;
inline constexpr std::uint16_t kDumpChunk = 0x0024;
inline constexpr std::uint16_t kSaveInfoChunk = 0x002F;
inline constexpr std::uint16_t kCharSaveChunk = 0x1B59;
inline constexpr std::uint16_t kTrailerChunk = 0x1B5A;
// Bytes of a dump's name field; the nested container follows it.
inline constexpr std::size_t kDumpNameField = 63;

struct SaveChunk {
  Bytes payload;             // inflated (the stored bytes when not compressed)
  std::uint64_t offset = 0;  // of the stored payload in the source (in a dump: in the nested container)
  std::uint32_t raw_id = 0;
  std::uint32_t stored_size = 0;
  std::uint32_t unpacked_size = 0;  // as declared
  std::uint16_t instance = 0;       // raw_id >> 16
  std::uint16_t id = 0;             // raw_id & 0xFFFF
  std::uint16_t flags = 0;
  std::uint16_t version = 0;

  bool operator==(const SaveChunk&) const = default;
};

struct SaveNote {
  std::string text;
  std::optional<std::uint32_t> chunk;  // raw id; absent for remarks on the whole file

  bool operator==(const SaveNote&) const = default;
};

// Only a label: it changes nothing in reading or writing.
enum class SaveClass : std::uint8_t { CharacterSave, GameSave, Unknown };

struct Dump {
  std::string name;               // as stored
  std::vector<SaveChunk> chunks;  // offsets relative to the nested container
  std::size_t index = 0;          // of the dump's chunk among the save's chunks

  // The first nested chunk with this id and instance, or null.
  const SaveChunk* chunk(std::uint16_t id, std::uint16_t instance) const;

  bool operator==(const Dump&) const = default;
};

// Where a dump chunk's nested container lies and what its header says.
struct DumpLocation {
  std::uint64_t offset = 0;  // in the dump payload
  std::uint64_t chunk_count = 0;
  std::uint32_t chunk = 0;  // raw id of the outer chunk
  std::uint32_t version = 0;
  std::uint32_t word_8 = 0;
  std::uint32_t word_12 = 0;

  bool operator==(const DumpLocation&) const = default;
};

struct MemoState {
  std::set<std::size_t> requested;                              // top-level indices asked for
  std::map<std::size_t, std::shared_ptr<const Dump>> parsed;  // kept dumps
};

namespace detail {
struct MemoCell;
}
struct PlayerDb;  // rw/save/playerdb.hpp

// While it lives, dumps asked for twice are kept and later requests get
// copies of them; dropping it discards the memo.
class DumpMemoGuard {
 public:
  explicit DumpMemoGuard(std::shared_ptr<detail::MemoCell> cell) noexcept : cell_(std::move(cell)) {}
  DumpMemoGuard(DumpMemoGuard&&) noexcept = default;
  DumpMemoGuard& operator=(DumpMemoGuard&& other) noexcept;
  DumpMemoGuard(const DumpMemoGuard&) = delete;
  DumpMemoGuard& operator=(const DumpMemoGuard&) = delete;
  ~DumpMemoGuard();

 private:
  void release() noexcept;
  std::shared_ptr<detail::MemoCell> cell_;
};

struct ChunkEdit {
  std::uint32_t id = 0;  // raw 32-bit id
  Bytes payload;         // inflated
};

struct DumpEdit {
  std::string name;
  std::vector<ChunkEdit> chunks;
};

struct SaveEdits {
  std::vector<ChunkEdit> chunks;  // top-level chunks
  std::vector<DumpEdit> dumps;
};

// The name of a dump payload: the bytes before the first zero among the first
// 63 (all 63 without one), invalid UTF-8 replaced by U+FFFD; none when the
// payload is shorter than 63 bytes.
std::optional<std::string> dump_name(ByteView payload);

class SaveFile {
 public:
  // Opens the container: every chunk inflated, the class decided, notes
  // made; no projection.
  static Result<SaveFile> open(ByteView bytes);
  static Result<SaveFile> open(Bytes&& bytes);
  // open, then the strict projection.
  static Result<SaveFile> parse(ByteView bytes);
  // parse; a failure gains the line "in {name}".
  static Result<SaveFile> parse_named(ByteView bytes, std::string_view name);
  // The whole file, then parse_named with its path.
  static Result<SaveFile> load(const std::filesystem::path& path);

  // Decodes the known chunks into the projected fields and builds the
  // coverage. Strict: a known chunk that does not decode fails (and leaves
  // the fields as they were). Preserving: such a chunk becomes a note and one
  // opaque span. Running it again replaces the earlier projection.
  Status project(bool preserving);

  SaveFile(SaveFile&&) noexcept;
  SaveFile& operator=(SaveFile&&) noexcept;
  SaveFile(const SaveFile&) = delete;
  SaveFile& operator=(const SaveFile&) = delete;
  ~SaveFile();

  const Bytes& source() const noexcept { return source_; }
  std::uint32_t magic() const noexcept { return magic_; }
  std::uint32_t version() const noexcept { return version_; }
  std::uint32_t word_8() const noexcept { return word_8_; }
  std::uint32_t word_12() const noexcept { return word_12_; }
  std::uint32_t word_16() const noexcept { return word_16_; }
  const std::vector<SaveChunk>& chunks() const noexcept { return chunks_; }
  SaveClass save_class() const noexcept { return class_; }
  const std::vector<SaveNote>& notes() const noexcept { return notes_; }

  // Projected fields, empty until a projection ran.
  const std::optional<SaveName>& save_name() const noexcept { return save_name_; }
  const std::optional<MapInfo>& map_info() const noexcept { return map_info_; }
  const std::optional<CharSave>& char_save() const noexcept { return char_save_; }
  const std::vector<DumpLocation>& dump_locations() const noexcept { return dump_locations_; }
  const std::vector<Span>& spans() const noexcept { return spans_; }

  // The first chunk with this id and instance, or null.
  const SaveChunk* chunk(std::uint16_t id, std::uint16_t instance) const;
  // Chunk `index`'s bytes exactly as stored in the source.
  Result<ByteView> stored_payload(std::size_t index) const;
  // The container written again from its stored payloads; reseal() also
  // checks that the result is as long as the source.
  Result<Bytes> reseal_with() const;
  Result<Bytes> reseal() const;

  // Names of the dump chunks that have one, in chunk order.
  std::vector<std::string> dump_names() const;
  // The first dump whose name equals `name` after folding A-Z to a-z, parsed.
  // Safe to call from several threads at once.
  Result<Dump> dump(std::string_view name) const;
  // Switches the memo on and returns its guard; nothing when it is on already.
  std::optional<DumpMemoGuard> memo_dumps() const;
  // A snapshot of the memo; nothing while it is off.
  std::optional<MemoState> memo_state() const;

  // The first dump chunk (id 0x24, any instance) that reads as the player
  // database (PlayerDb::parse); chunks that do not are passed over.
  std::optional<PlayerDb> player_db() const;

  // The save re-emitted with the edits applied; every byte not changed is
  // copied as stored. Edits equal to what is there change nothing.
  Result<Bytes> write_with_edits(const SaveEdits& edits) const;
  // The save with one chunk of one dump replaced, or appended (uncompressed)
  // when the dump lacks it.
  Result<Bytes> write_dump_chunk(std::string_view name, std::uint32_t id, std::uint16_t version,
                                 ByteView payload) const;

 private:
  SaveFile();

  Bytes source_;
  std::uint32_t magic_ = 0;
  std::uint32_t version_ = 0;
  std::uint32_t word_8_ = 0;
  std::uint32_t word_12_ = 0;
  std::uint32_t word_16_ = 0;
  std::vector<SaveChunk> chunks_;
  SaveClass class_ = SaveClass::Unknown;
  std::vector<SaveNote> notes_;
  std::size_t open_notes_ = 0;  // notes made by open; a projection adds after them

  std::optional<SaveName> save_name_;
  std::optional<MapInfo> map_info_;
  std::optional<CharSave> char_save_;
  std::vector<DumpLocation> dump_locations_;
  std::vector<Span> spans_;

  std::shared_ptr<detail::MemoCell> memo_;
};

}  // namespace rw_save
