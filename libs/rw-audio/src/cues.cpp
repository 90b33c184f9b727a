#include "rw/audio/cues.hpp"

#include "cues_bound.hpp"
#include "rw/audio/decode.hpp"
#include "rw/core/text.hpp"
#include "rw/io/vfs.hpp"
#include "util/text.hpp"

namespace rw_audio::cues {
namespace {

using rw_core::cat;
using rw_core::Error;
using rw_core::ErrorKind;
using rw_core::Result;

constexpr std::string_view kBattleFolder = "sound/speech/battle/";

Error oversize(std::string_view path, std::uint64_t size, std::uint64_t max_bytes) {
  return Error(ErrorKind::Limit, cat("cue: ", path, " is ", size, " bytes; the maximum is ", max_bytes));
}

}  // namespace

std::string_view display_name(CueKind kind) noexcept {
  switch (kind) {
    case CueKind::Sample:
      return "sample";
    case CueKind::Environment:
      return "environment";
    case CueKind::Ui:
      return "ui";
    case CueKind::Stream:
      return "stream";
    case CueKind::Speech:
      return "speech";
    case CueKind::SpeechPc:
      return "speech_pc";
    case CueKind::SpeechMessage:
      return "speech_message";
  }
  return "?";
}

std::optional<std::string> leaf_of(std::string_view name) {
  const std::string_view whole = util::trim_space(name);
  if (whole.empty()) return std::nullopt;
  const std::string_view leaf = util::trim_space(util::last_segment(whole));
  if (leaf.empty()) return std::nullopt;
  return rw_core::ascii_lower(leaf);
}

std::optional<std::string> stem_of(std::string_view name) {
  auto leaf = leaf_of(name);
  if (!leaf) return std::nullopt;
  std::string_view stem = *leaf;
  const auto dot = stem.rfind('.');
  if (dot != std::string_view::npos && dot > 0) stem = stem.substr(0, dot);
  stem = util::trim_space(stem);
  if (stem.empty()) return std::nullopt;
  return std::string(stem);
}

std::optional<std::string> opus_twin(std::string_view name) {
  if (name.size() < 4) return std::nullopt;
  const std::string_view tail = name.substr(name.size() - 4);
  if (tail != ".mp3" && tail != ".MP3") return std::nullopt;
  return cat(name.substr(0, name.size() - 4), ".opus");
}

BattleSounds BattleSounds::from_mount(const Vfs& vfs) {
  BattleSounds set;
  for (const std::string& key : vfs.keys()) {
    if (set.stems_.size() >= kMaxBattleStems) break;
    if (key.size() < kBattleFolder.size() || !key.starts_with(kBattleFolder)) continue;
    const std::string_view rest = std::string_view(key).substr(kBattleFolder.size());
    if (rest.find('/') != std::string_view::npos) continue;
    if (auto stem = stem_of(rest)) set.stems_.insert(std::move(*stem));
  }
  return set;
}

bool BattleSounds::contains(std::string_view name) const {
  const auto stem = stem_of(name);
  return stem && stems_.find(*stem) != stems_.end();
}

std::vector<std::string> cue_candidates(CueKind kind, std::string_view name, const BattleSounds& battle) {
  const auto part = kind == CueKind::Ui ? leaf_of(name) : stem_of(name);
  if (!part) return {};
  const std::string& p = *part;
  switch (kind) {
    case CueKind::Sample:
      if (battle.contains(name)) return {cat(kBattleFolder, p, ".wav")};
      return {cat("sound/", p, ".wav")};
    case CueKind::Environment:
      return {cat("sound/", p, ".wav")};
    case CueKind::Ui:
      return {cat("sound/", p)};
    case CueKind::Stream:
      return {cat("sound/", p, ".mp3")};
    case CueKind::Speech:
      return {cat("sound/speech/", p, ".mp3")};
    case CueKind::SpeechPc:
      return {cat("sound/speech/female/", p, ".mp3"), cat("sound/speech/male/", p, ".mp3")};
    case CueKind::SpeechMessage:
      return {cat("sound/speech/messages/", p, ".mp3")};
  }
  return {};
}

Result<ResolvedCue> resolve_candidates(const Vfs& vfs, CueKind kind, std::string_view name,
                                       const std::vector<std::string>& candidates) {
  const std::string_view trimmed = util::trim_space(name);
  if (candidates.empty()) {
    return Error(ErrorKind::Schema, cat("cue: ", display_name(kind), " has an empty ", trimmed, " name"));
  }
  for (const std::string& candidate : candidates) {
    std::optional<rw_io::vfs::Resolved> found;
    if (const auto twin = opus_twin(candidate)) found = vfs.resolve_probe(*twin);
    if (!found) found = vfs.resolve_probe(candidate);
    vfs.audit(candidate, found.has_value(), found ? found->mount : 0);
    if (found) return ResolvedCue{found->size, std::string(name), std::move(found->key), found->mount, kind};
  }
  std::string tried;
  for (const std::string& candidate : candidates) {
    if (!tried.empty()) tried += ", ";
    tried += candidate;
  }
  return Error(ErrorKind::Io,
               cat("cue: no shipped file for ", display_name(kind), " '", trimmed, "' (tried ", tried, ")"));
}

Result<ResolvedCue> resolve_cue(const Vfs& vfs, CueKind kind, std::string_view name, const BattleSounds& battle) {
  return resolve_candidates(vfs, kind, name, cue_candidates(kind, name, battle));
}

namespace detail {

Result<std::vector<std::uint8_t>> read_cue_bounded(const Vfs& vfs, CueKind kind, std::string_view name,
                                                   const BattleSounds& battle, std::uint64_t max_bytes) {
  RW_TRY_ASSIGN(const ResolvedCue cue, resolve_cue(vfs, kind, name, battle));
  if (cue.known_size && *cue.known_size > max_bytes) return oversize(cue.path, *cue.known_size, max_bytes);
  auto bytes = vfs.read_virtual(cue.path);
  if (!bytes.ok()) return std::move(bytes).error().context(cat("cue: read ", cue.path));
  if (bytes->size() > max_bytes) return oversize(cue.path, bytes->size(), max_bytes);
  return bytes;
}

}  // namespace detail

Result<std::vector<std::uint8_t>> read_cue(const Vfs& vfs, CueKind kind, std::string_view name,
                                           const BattleSounds& battle) {
  return detail::read_cue_bounded(vfs, kind, name, battle, kMaxCueBytes);
}

Result<DecodedAudio> load_cue_mounted(const Vfs& vfs, CueKind kind, std::string_view name,
                                      const BattleSounds& battle) {
  RW_TRY_ASSIGN(const auto bytes, read_cue(vfs, kind, name, battle));
  auto decoded = decode::decode(bytes);
  if (!decoded.ok()) return std::move(decoded).error().context(cat("cue: ", display_name(kind), " ('", name, "')"));
  return decoded;
}

}  // namespace rw_audio::cues
