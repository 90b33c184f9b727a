// The projection of a parsed save: the chunks the system understands are
// decoded into the save's fields, and every byte of every chunk is placed in
// a labelled span. It only reads.
#include <algorithm>

#include "rw/core/text.hpp"
#include "rw/io/chunkfile.hpp"
#include "rw/save/savefile.hpp"
#include "util/bytes.hpp"

namespace rw_save {

using rw_core::cat;

namespace {

struct Projection {
  std::optional<SaveName> save_name;
  std::optional<MapInfo> map_info;
  std::optional<CharSave> char_save;
  std::vector<DumpLocation> dump_locations;
  std::vector<Span> spans;
  std::vector<SaveNote> notes;
};

// Spans laid one after the other from offset 0, each ending no later than
// the payload; then sealed into the projection.
class Layout {
 public:
  Layout(std::uint32_t chunk, std::size_t length) : chunk_(chunk), length_(length) {}

  void next(std::string_view label, std::uint64_t width, bool opaque = false) {
    const std::size_t end = static_cast<std::size_t>(std::min<std::uint64_t>(at_ + width, length_));
    span(at_, end, label, opaque);
    at_ = end;
  }
  void span(std::size_t start, std::size_t end, std::string_view label, bool opaque) {
    // A refused span is left out; the gaps account for its bytes.
    (void)builder_.push(chunk_, start, end, label, opaque, length_);
  }
  void seal_into(std::vector<Span>& out) const {
    std::vector<Span> sealed = seal(builder_.spans(), chunk_, length_);
    out.insert(out.end(), std::make_move_iterator(sealed.begin()), std::make_move_iterator(sealed.end()));
  }
  std::size_t at() const noexcept { return at_; }

 private:
  std::uint32_t chunk_;
  std::size_t length_;
  std::size_t at_ = 0;
  CoverageBuilder builder_;
};

Status project_save_name(const SaveChunk& c, Projection& p) {
  rw_io::Cursor cursor(c.payload);
  RW_TRY_ASSIGN(WStr text, WStr::read(cursor));
  Layout l(c.raw_id, c.payload.size());
  l.next("save_name", text.encoded_size());
  l.span(l.at(), c.payload.size(), "save_name_padding", true);
  l.seal_into(p.spans);
  p.save_name = SaveName::from_wstr(c.raw_id, text);
  return {};
}

void project_dump(const SaveChunk& c, Projection& p) {
  const ByteView payload(c.payload);
  bool located = false;
  if (auto at = rw_io::nested_container_offset(payload)) {
    if (auto file = rw_io::ChunkFile::parse(payload.subspan(*at)); file.ok()) {
      p.dump_locations.push_back(DumpLocation{*at, file->descriptors.size(), c.raw_id, file->version,
                                              file->header_words[0], file->header_words[1]});
      located = true;
    }
  }
  if (!located) p.notes.push_back(SaveNote{"no nested ChunkFile confirmed inside the payload", c.raw_id});
  Layout l(c.raw_id, payload.size());
  l.span(0, payload.size(), "nested_db_gd_container_opaque", true);
  l.seal_into(p.spans);
}

Status project_save_info(const SaveChunk& c, Projection& p) {
  RW_TRY_ASSIGN(MapInfo info, MapInfo::parse_with(c.raw_id, c.payload));
  Layout l(c.raw_id, c.payload.size());
  l.next("saveinfo.avatar_level", 1);
  l.next("saveinfo.map_path", 4 + 2 * std::uint64_t{info.map_path.units.size()});
  l.next("saveinfo.label", 4 + 2 * std::uint64_t{info.label.units.size()});
  l.next("saveinfo.timestamp", 4);
  l.next("saveinfo.byte_0", 1);
  l.next("saveinfo.byte_1", 1);
  l.next("saveinfo.word_1", 2);
  l.next("saveinfo.equipment_item_ids", 32);
  l.next("saveinfo.gd_x", 4);
  l.next("saveinfo.gd_y", 4);
  l.next("gd_state_128x128x3_display_export", info.picture ? kMapPictureBytes : 0, true);
  l.seal_into(p.spans);
  p.map_info = std::move(info);
  return {};
}

Status project_char_save(std::size_t index, const SaveChunk& c, Projection& p) {
  RW_TRY_ASSIGN(CharSave save, CharSave::parse(index, c.raw_id, c.version, c.payload));
  p.spans.insert(p.spans.end(), save.spans.begin(), save.spans.end());
  p.char_save = std::move(save);
  return {};
}

void project_preserved(const SaveChunk& c, Projection& p) {
  Layout l(c.raw_id, c.payload.size());
  l.span(0, c.payload.size(), c.id == kTrailerChunk ? "char_extra_chunk_0x1B5A_opaque" : "chunk_preserved_opaque",
         true);
  l.seal_into(p.spans);
  p.notes.push_back(SaveNote{util::chunk_line(c.raw_id, c.version,
                                              "is preserved verbatim; no layout of it is decoded"),
                             c.raw_id});
}

// A known chunk that did not decode: the strict mode fails with the line
// naming the chunk; the preserving mode keeps a note and one opaque span.
Status decoded_or_kept(Status st, const SaveChunk& c, bool preserving, std::string_view what,
                       std::string_view not_decoded_label, Projection& p) {
  if (st.ok()) return st;
  if (!preserving) return std::move(st).error().context(util::chunk_line(c.raw_id, c.version, cat(what, " payload")));
  p.notes.push_back(SaveNote{cat(what, " payload not decoded: ", st.error().display()), c.raw_id});
  Layout l(c.raw_id, c.payload.size());
  l.span(0, c.payload.size(), not_decoded_label, true);
  l.seal_into(p.spans);
  return {};
}

}  // namespace

Status SaveFile::project(bool preserving) {
  Projection p;
  for (std::size_t i = 0; i < chunks_.size(); ++i) {
    const SaveChunk& c = chunks_[i];
    switch (c.id) {
      case kSaveNameChunk:
        RW_TRY(decoded_or_kept(project_save_name(c, p), c, preserving, "save-name", "save_name_not_decoded", p));
        break;
      case kDumpChunk:
        project_dump(c, p);
        break;
      case kSaveInfoChunk:
        RW_TRY(decoded_or_kept(project_save_info(c, p), c, preserving, "save-info", "save_info_not_decoded", p));
        break;
      case kCharSaveChunk:
        RW_TRY(decoded_or_kept(project_char_save(i, c, p), c, preserving, "hero", "hero_payload_not_decoded", p));
        break;
      default:
        project_preserved(c, p);
        break;
    }
  }
  std::stable_sort(p.spans.begin(), p.spans.end(),
                   [](const Span& a, const Span& b) { return a.chunk != b.chunk ? a.chunk < b.chunk : a.start < b.start; });

  save_name_ = std::move(p.save_name);
  map_info_ = std::move(p.map_info);
  char_save_ = std::move(p.char_save);
  dump_locations_ = std::move(p.dump_locations);
  spans_ = std::move(p.spans);
  notes_.resize(open_notes_);
  notes_.insert(notes_.end(), std::make_move_iterator(p.notes.begin()), std::make_move_iterator(p.notes.end()));
  return {};
}

}  // namespace rw_save
