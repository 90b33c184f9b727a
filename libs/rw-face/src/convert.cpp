#include "rw/face/convert.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <thread>

#include "rw/assets/bor.hpp"
#include "rw/assets/bsi.hpp"
#include "rw/assets/gamedata.hpp"
#include "rw/assets/msb.hpp"
#include "rw/core/fatal.hpp"
#include "rw/core/fnv.hpp"
#include "rw/core/text.hpp"
#include "rw/face/coverage.hpp"
#include "rw/face/head.hpp"
#include "rw/face/landmarks.hpp"
#include "rw/face/overrides.hpp"
#include "rw/face/rig.hpp"
#include "rw/install/env.hpp"
#include "rw/io/file.hpp"
#include "util/records.hpp"

namespace rw_face::convert {
namespace {

namespace json = rw_core::json;
using rw_core::Error;
using rw_core::ErrorKind;
namespace fs = std::filesystem;

constexpr std::string_view kSpeechPrefix = "sound/speech/";

std::uint64_t hash_of(std::span<const std::uint8_t> bytes) { return rw_core::fnv1a64(bytes); }

std::uint64_t hash_of(std::string_view text) {
  return rw_core::fnv1a64(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::uint64_t now_seconds() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return secs < 0 ? 0 : static_cast<std::uint64_t>(secs);
}

// The path with backslashes as slashes and ASCII letters lower-cased.
std::string normal_path(std::string_view path) {
  std::string out = rw_core::ascii_lower(path);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

// The currency rule: an entry decides by its hash, tool and output; without
// one, a trusted output that is present counts as current.
bool current(const Manifest& m, std::string_view key, std::uint64_t hash, std::string_view tool,
             std::string_view output, const PathTest& present, const PathTest& trusted) {
  if (m.entries.contains(std::string(key))) return m.is_current_with(key, hash, tool, present);
  return trusted && present && trusted(output) && present(output);
}

// Writes the bytes to `path`, creating its parent folders; the system's
// reason on failure.
std::optional<std::string> write_output(const fs::path& path, std::span<const std::uint8_t> bytes) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) return ec.message();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return std::strerror(errno);
  const bool wrote = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  const int write_errno = errno;
  const bool closed = std::fclose(f) == 0;
  if (!wrote) return std::strerror(write_errno);
  if (!closed) return std::strerror(errno);
  return std::nullopt;
}

constexpr json::RecordShape kEntryShape{"Entry"};
constexpr json::Field<Entry> kEntryFields[] = {
    {"source", true, util::store<json::read_string, &Entry::source>},
    {"source_hash", true, util::store<json::read_u64, &Entry::source_hash>},
    {"tool", true, util::store<json::read_string, &Entry::tool>},
    {"output", true, util::store<json::read_string, &Entry::output>},
    {"note", false, util::store<json::read_string, &Entry::note>},
    {"date", true, util::store<json::read_u64, &Entry::date>},
};

constexpr json::RecordShape kManifestShape{"Manifest"};
constexpr json::Field<Manifest> kManifestFields[] = {
    {"version", true, util::store<util::read_u32, &Manifest::version>},
    {"entries", true, util::store<util::read_map<Entry, kEntryShape, kEntryFields>, &Manifest::entries>},
};

// Records a decision not to rig the head: its stale rig goes, the reason is
// kept in the report and in the entry.
void skip_head(const std::string& head, const std::string& reason, Entry entry, const fs::path& faces,
               Manifest& manifest, Report& report) {
  std::error_code ignored;
  fs::remove(faces / "rigs" / (head + ".facerig"), ignored);
  ++report.skipped;
  report.reasons[reason].push_back(head);
  report.changed = true;
  entry.note = reason;
  entry.output.clear();
  manifest.entries["rig:" + head] = std::move(entry);
}

std::string refusal_reason(const NoRig& refusal) {
  switch (refusal.kind) {
    case NoRig::Kind::NoHead:
      return "no head bone";
    case NoRig::Kind::TooFewVertices:
      return "too few head vertices";
    case NoRig::Kind::NoFace:
      break;
  }
  return "no face found";
}

struct WorkItem {
  std::string path;
  std::string_view bank;
  std::string stem;
  std::vector<std::uint8_t> bytes;
  std::uint64_t hash = 0;
};

struct WorkResult {
  std::vector<std::uint8_t> track;
  std::optional<std::string> error;
};

WorkResult convert_clip(const WorkItem& item, const std::unordered_map<std::string, std::string>& texts,
                        const Decoder& decode) {
  WorkResult r;
  std::optional<std::string> text;
  if (const auto it = texts.find(item.stem); it != texts.end()) text = it->second;
  if (!decode) {
    r.error = "no audio decoder";
    return r;
  }
  auto decoded = decode(item.bytes);
  if (!decoded) {
    r.error = decoded.error().display();
    return r;
  }
  const Mono mono = Mono::from_decoded(*decoded);
  const lipsync::Analysis analysis = lipsync::analyse_with_text(mono, item.hash, text);
  auto bytes = analysis.track.encode();
  if (!bytes) {
    r.error = bytes.error().display();
    return r;
  }
  r.track = std::move(*bytes);
  return r;
}

}  // namespace

fs::path faces_dir(const fs::path& gamedata) { return gamedata / "faces"; }

fs::path gamedata_dir() {
  if (auto set = rw_install::env_nonempty("EMBERLANE_GAMEDATA")) return fs::path(*set);
  if (auto shard = rw_assets::gamedata::shard_gamedata()) return *shard;
  if (auto local = rw_install::env_nonempty("LOCALAPPDATA")) return fs::path(*local) / "Emberlane" / "gamedata";
  if (auto xdg = rw_install::env_nonempty("XDG_DATA_HOME")) return fs::path(*xdg) / "emberlane" / "gamedata";
  if (auto home = rw_install::home_dir()) return *home / ".local" / "share" / "emberlane" / "gamedata";
  return fs::path("gamedata");
}

fs::path override_path(const fs::path& faces, std::string_view head) {
  return faces / "overrides" / (std::string(head) + ".json");
}

std::string lip_relative(std::string_view bank, std::string_view stem) {
  return rw_core::cat("lipsync/", bank, "/", stem, ".lip");
}

std::string rig_tool() { return rw_core::cat("facerig/", 6, ".", 2); }

std::optional<std::pair<std::string_view, std::string>> speech_bank(std::string_view path) {
  const std::string p = normal_path(path);
  if (p.size() <= kSpeechPrefix.size() || p.compare(0, kSpeechPrefix.size(), kSpeechPrefix) != 0) return std::nullopt;
  std::string_view rest = std::string_view(p).substr(kSpeechPrefix.size());
  std::string_view bank = "npc";
  if (const auto slash = rest.find('/'); slash != std::string_view::npos) {
    const std::string_view first = rest.substr(0, slash);
    if (first == "male") {
      bank = "male";
    } else if (first == "female") {
      bank = "female";
    } else {
      return std::nullopt;
    }
    rest = rest.substr(slash + 1);
  }
  if (rest.find('/') != std::string_view::npos) return std::nullopt;
  for (std::string_view ending : {".mp3", ".opus", ".wav"}) {
    if (rest.size() >= ending.size() && rest.substr(rest.size() - ending.size()) == ending) {
      return std::pair{bank, std::string(rest.substr(0, rest.size() - ending.size()))};
    }
  }
  return std::nullopt;
}

Manifest Manifest::from_bytes(std::span<const std::uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  auto tree = json::parse(text);
  if (!tree) return Manifest{};
  Manifest m;
  if (!json::read_record<Manifest>(json::Input{text, *tree}, kManifestShape, kManifestFields, m)) return Manifest{};
  if (m.version != 1) return Manifest{};
  return m;
}

std::string Manifest::to_json() const {
  json::PrettyWriter w;
  w.begin_object();
  w.key("version");
  w.u64(version);
  w.key("entries");
  w.begin_object();
  for (const auto& [key, e] : entries) {
    w.key(key);
    w.begin_object();
    w.key("source");
    w.string(e.source);
    w.key("source_hash");
    w.u64(e.source_hash);
    w.key("tool");
    w.string(e.tool);
    w.key("output");
    w.string(e.output);
    w.key("note");
    w.string(e.note);
    w.key("date");
    w.u64(e.date);
    w.end_object();
  }
  w.end_object();
  w.end_object();
  return w.take();
}

rw_core::Status Manifest::save(const fs::path& faces) const {
  const std::string text = to_json();
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  const fs::path target = faces / "manifest.json";
  if (auto old = rw_io::read_file(target); old && std::equal(old->begin(), old->end(), bytes.begin(), bytes.end())) {
    return {};
  }
  std::error_code ec;
  fs::create_directories(faces, ec);
  if (ec) return Error(ErrorKind::Io, "create faces folder: " + ec.message());
  const fs::path tmp = faces / "manifest.json.tmp";
  if (auto w = rw_io::write_file_atomic(tmp, bytes); !w) {
    return Error(ErrorKind::Io, "write manifest: " + util::message_of(w.error()));
  }
  fs::rename(tmp, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(tmp, ignored);
    return Error(ErrorKind::Io, "replace manifest: " + ec.message());
  }
  return {};
}

bool Manifest::is_current_with(std::string_view key, std::uint64_t source_hash, std::string_view tool,
                               const std::function<bool(std::string_view)>& present) const {
  const auto it = entries.find(std::string(key));
  if (it == entries.end()) return false;
  const Entry& e = it->second;
  return e.source_hash == source_hash && e.tool == tool && (e.output.empty() || (present && present(e.output)));
}

bool convert_rig_in(const RigInput& input, const fs::path& faces, const PathTest& present, const PathTest& trusted,
                    bool dry, Manifest& manifest, Report& report) {
  const std::string& head = input.head;
  // The head name becomes a file name inside the faces folder; a name that
  // would reach another folder is refused.
  if (head.empty() || head == "." || head == ".." ||
      head.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos) {
    report.errors.push_back(head + ": not a head name");
    return false;
  }
  const std::string tool = rig_tool();
  const std::string key = "rig:" + head;
  const std::string relative = "rigs/" + head + ".facerig";

  std::optional<std::string> user_text;
  if (auto bytes = rw_io::read_file(override_path(faces, head))) user_text = std::string(bytes->begin(), bytes->end());
  auto resolved = overrides::resolve(head, user_text);
  if (!resolved) {
    report.errors.push_back(head + ": " + resolved.error().display());
    return false;
  }
  const Override& over = *resolved;

  const std::uint64_t msb_hash = hash_of(input.msb);
  const std::uint64_t hash = msb_hash ^ hash_of(over.to_compact_json());
  if (current(manifest, key, hash, tool, relative, present, trusted)) {
    ++report.current;
    return false;
  }
  if (dry) {
    ++report.written;
    return false;
  }

  Entry entry{"skinning/b20/" + head + ".msb", hash, tool, "", "", now_seconds()};
  const bool include = over.include.value_or(false);
  if (over.reject.value_or(false)) {
    skip_head(head, over.reason.value_or("rejected by override"), std::move(entry), faces, manifest, report);
    return true;
  }
  if (auto reason = coverage::classify(head); reason && !include) {
    skip_head(head, *reason, std::move(entry), faces, manifest, report);
    return true;
  }

  auto msb = rw_assets::MsbDocument::parse(input.msb);
  auto bsi = rw_assets::BsiDocument::parse(input.bsi);
  auto bor = rw_assets::BorDocument::parse(input.bor);
  if (!msb || !bsi || !bor) {
    report.errors.push_back(head + ": unreadable mesh");
    return false;
  }
  const HeadMesh mesh = HeadMesh::extract(*msb, *bsi, *bor);
  std::optional<rw_image::DecodedImage> picture;
  if (mesh.texture && input.texture) picture = input.texture(*mesh.texture);

  auto found = landmarks::find_rig(head, msb_hash, mesh, picture ? &*picture : nullptr);
  if (const NoRig* refusal = std::get_if<NoRig>(&found)) {
    skip_head(head, refusal_reason(*refusal), std::move(entry), faces, manifest, report);
    return true;
  }
  FaceRig rig = std::get<FaceRig>(std::move(found));
  if (auto applied = over.apply(rig); !applied) {
    report.errors.push_back(head + ": " + applied.error().display());
    return false;
  }
  if (auto reason = coverage::trust(rig); reason && !include) {
    skip_head(head, *reason, std::move(entry), faces, manifest, report);
    return true;
  }

  auto text = rig.to_json();
  if (!text) {
    report.errors.push_back(head + ": " + text.error().display());
    return false;
  }
  const fs::path out = faces / relative;
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text->data()), text->size());
  if (auto failed = write_output(out, bytes)) {
    report.errors.push_back(head + ": " +
                            Error(ErrorKind::Io, rw_core::cat("write ", out.string(), ": ", *failed)).display());
    return false;
  }
  ++report.written;
  report.changed = true;
  entry.output = relative;
  manifest.entries[key] = std::move(entry);
  return true;
}

Report convert_lipsync_with_texts_in(std::vector<std::pair<std::string, std::vector<std::uint8_t>>> clips,
                                     const std::unordered_map<std::string, std::string>& texts, const fs::path& faces,
                                     const PathTest& present, const PathTest& trusted, bool dry, Manifest& manifest,
                                     std::size_t threads, const Decoder& decode) {
  const std::string tool(kLipTool);
  Report report;
  std::vector<WorkItem> work;
  for (auto& [path, bytes] : clips) {
    auto bank = speech_bank(path);
    if (!bank) {
      report.errors.push_back(path + ": not a speech clip path");
      continue;
    }
    const std::uint64_t hash = hash_of(bytes);
    const std::string key = rw_core::cat("lip:", bank->first, "/", bank->second);
    if (current(manifest, key, hash, tool, lip_relative(bank->first, bank->second), present, trusted)) {
      ++report.current;
      continue;
    }
    if (dry) {
      ++report.written;
      continue;
    }
    work.push_back(WorkItem{std::move(path), bank->first, std::move(bank->second), std::move(bytes), hash});
  }
  clips.clear();
  if (work.empty()) return report;

  const std::size_t thread_count = std::clamp<std::size_t>(threads, 1, 32);
  const std::size_t chunk = std::max<std::size_t>((work.size() + thread_count - 1) / thread_count, 1);
  const std::size_t chunks = (work.size() + chunk - 1) / chunk;

  // Each worker fills its own slots; a worker that ends abnormally leaves
  // its failure text, and its clips are reported with it.
  std::vector<WorkResult> results(work.size());
  std::vector<std::optional<std::string>> failures(chunks);
  {
    std::vector<std::jthread> workers;
    workers.reserve(chunks);
    for (std::size_t c = 0; c < chunks; ++c) {
      const std::size_t begin = c * chunk;
      const std::size_t end = std::min(begin + chunk, work.size());
      try {
        workers.emplace_back([&, c, begin, end] {
          try {
            for (std::size_t i = begin; i < end; ++i) results[i] = convert_clip(work[i], texts, decode);
          } catch (const std::exception& e) {
            failures[c] = e.what();
          } catch (...) {
            failures[c] = "unknown failure";
          }
        });
      } catch (const std::system_error&) {
        rw_core::fatal("failed to spawn thread");
      }
    }
  }

  for (std::size_t i = 0; i < work.size(); ++i) {
    const WorkItem& item = work[i];
    if (const auto& failure = failures[i / chunk]) {
      report.errors.push_back(item.path + ": worker failed: " + *failure);
      continue;
    }
    const WorkResult& r = results[i];
    if (r.error) {
      if (census::is_unreferenced_speech_stub(item.path)) {
        ++report.skipped;
        report.notes.push_back(item.path + ": the original's own placeholder, not a playable clip (" + *r.error +
                               "); skipped");
      } else {
        report.errors.push_back(item.path + ": " + *r.error);
      }
      continue;
    }
    const std::string relative = lip_relative(item.bank, item.stem);
    if (auto failed = write_output(faces / relative, r.track)) {
      report.errors.push_back(item.path + ": " + *failed);
      continue;
    }
    ++report.written;
    report.changed = true;
    manifest.entries[rw_core::cat("lip:", item.bank, "/", item.stem)] =
        Entry{item.path, item.hash, tool, relative, "", now_seconds()};
  }
  return report;
}

}  // namespace rw_face::convert

namespace rw_face::census {

bool is_unreferenced_speech_stub(std::string_view path) {
  constexpr std::string_view prefix = "sound/speech/s";
  constexpr std::string_view ending = ".mp3";
  if (path.size() < prefix.size() + 1 + ending.size()) return false;
  const std::string p = convert::normal_path(path);
  if (p.compare(0, prefix.size(), prefix) != 0 || p.compare(p.size() - ending.size(), ending.size(), ending) != 0) {
    return false;
  }
  for (std::size_t i = prefix.size(); i < p.size() - ending.size(); ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
  }
  return true;
}

}  // namespace rw_face::census
