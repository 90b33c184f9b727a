// The two writers that re-emit a save with edits. Every chunk they do not
// change is copied as stored, still compressed, with its descriptor words;
// only the chunks they change are encoded again.
#include <map>

#include "rw/core/text.hpp"
#include "rw/save/savefile.hpp"
#include "util/bytes.hpp"
#include "util/container.hpp"

namespace rw_save {

using rw_core::cat;

namespace {

constexpr std::uint16_t kAppendedTrailerVersion = 1;

// One dump being edited: its nested container ready to be written again and
// the current inflated payload of each nested chunk.
struct DumpWork {
  std::size_t index = 0;
  std::string name;  // as stored
  ByteView outer;    // the dump chunk's inflated payload
  Dump dump;         // the payloads as read
  util::Rewrite nested;
  std::map<std::size_t, ByteView> edited;  // nested index -> payload given by an edit
  bool changed = false;

  ByteView current(std::size_t j) const {
    auto it = edited.find(j);
    return it != edited.end() ? it->second : ByteView(dump.chunks[j].payload);
  }
  std::optional<std::size_t> find(std::uint32_t id) const {
    for (std::size_t j = 0; j < dump.chunks.size(); ++j)
      if (dump.chunks[j].raw_id == id) return j;
    return std::nullopt;
  }
  // The new dump payload: the name field as read, then the nested container.
  Result<Bytes> payload() const {
    RW_TRY_ASSIGN(Bytes container, nested.write());
    Bytes out(outer.begin(), outer.begin() + kDumpNameField);
    out.insert(out.end(), container.begin(), container.end());
    return out;
  }
};

Result<DumpWork> open_dump(const SaveFile& save, std::string_view name) {
  RW_TRY_ASSIGN(Dump dump, save.dump(name));
  if (dump.index >= save.chunks().size()) return Error(ErrorKind::Internal, "the dump's outer chunk vanished");
  const ByteView outer(save.chunks()[dump.index].payload);
  if (outer.size() < kDumpNameField) return Error(ErrorKind::Parse, "the dump payload is shorter than its name");
  DumpWork w;
  RW_TRY_ASSIGN(w.nested, util::Rewrite::read(outer.subspan(kDumpNameField)));
  w.index = dump.index;
  w.name = dump.name;
  w.outer = outer;
  w.dump = std::move(dump);
  return w;
}

}  // namespace

Result<Bytes> SaveFile::write_with_edits(const SaveEdits& edits) const {
  RW_TRY_ASSIGN(util::Rewrite top, util::Rewrite::read(source_));
  bool changed = false;

  // A later edit of a chunk sees what an earlier one wrote, including a
  // trailer chunk that an earlier edit appended, so the last edit wins.
  std::map<std::size_t, ByteView> edited;
  const auto first_with = [&](std::uint32_t id) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < top.file.descriptors.size(); ++i)
      if (top.file.descriptors[i].id == id) return i;
    return std::nullopt;
  };
  for (const ChunkEdit& edit : edits.chunks) {
    const auto index = first_with(edit.id);
    if (!index) {
      if (edit.id != kTrailerChunk)
        return Error(ErrorKind::Schema, cat("the save has no outer chunk ", util::raw_id(edit.id)));
      RW_TRY(top.append(edit.id, kAppendedTrailerVersion, edit.payload));
      edited[top.stored.size() - 1] = edit.payload;
      changed = true;
      continue;
    }
    auto it = edited.find(*index);
    const ByteView now = it != edited.end() ? it->second : ByteView(chunks_[*index].payload);
    if (util::same_bytes(now, edit.payload)) continue;
    RW_TRY(top.replace(*index, edit.payload));
    edited[*index] = edit.payload;
    changed = true;
  }

  // Several edits of one dump build on each other: the dump is read once and
  // written once with all of them.
  std::map<std::size_t, DumpWork> dumps;
  for (const DumpEdit& de : edits.dumps) {
    DumpWork* work = nullptr;
    if (auto found = util::find_dump(chunks_, de.name); found && dumps.count(found->index)) {
      work = &dumps.find(found->index)->second;
    } else {
      RW_TRY_ASSIGN(DumpWork opened, open_dump(*this, de.name));
      const std::size_t index = opened.index;
      work = &dumps.insert_or_assign(index, std::move(opened)).first->second;
    }
    for (const ChunkEdit& edit : de.chunks) {
      const auto j = work->find(edit.id);
      if (!j) return Error(ErrorKind::Schema, cat("dump ", work->name, " has no chunk ", util::raw_id(edit.id)));
      if (util::same_bytes(work->current(*j), edit.payload)) continue;
      RW_TRY(work->nested.replace(*j, edit.payload));
      work->edited[*j] = edit.payload;
      work->changed = true;
    }
  }
  for (auto& [index, work] : dumps) {
    if (!work.changed) continue;
    RW_TRY_ASSIGN(Bytes payload, work.payload());
    RW_TRY(top.replace(index, payload));
    changed = true;
  }

  if (!changed) return reseal();
  return top.write();
}

Result<Bytes> SaveFile::write_dump_chunk(std::string_view name, std::uint32_t id, std::uint16_t version,
                                         ByteView payload) const {
  RW_TRY_ASSIGN(DumpWork work, open_dump(*this, name));
  if (const auto j = work.find(id)) {
    const SaveChunk& found = work.dump.chunks[*j];
    if (found.version != version)
      return Error(ErrorKind::Schema, cat("dump ", work.name, " chunk ", util::raw_id(id), " is version ",
                                          found.version, ", version ", version, " is written"));
    if (util::same_bytes(found.payload, payload)) return reseal();
    RW_TRY(work.nested.replace(*j, payload));
  } else {
    RW_TRY(work.nested.append(id, version, payload));
  }
  RW_TRY_ASSIGN(Bytes dump_payload, work.payload());
  RW_TRY_ASSIGN(util::Rewrite top, util::Rewrite::read(source_));
  RW_TRY(top.replace(work.index, dump_payload));
  return top.write();
}

}  // namespace rw_save
