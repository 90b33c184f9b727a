// Finding the file of a sound cue in the mounted game data: the folder and
// extension of each kind of cue, the converted Opus file that may stand in for
// an MP3 file of the same stem, the battle sounds kept in their own folder,
// and reading and decoding the file that serves a cue.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "rw/audio/decoded.hpp"
#include "rw/core/result.hpp"

namespace rw_io::vfs {
class Vfs;
}

namespace rw_audio::cues {

using rw_io::vfs::Vfs;

// No cue file is read past this many bytes (512 MiB).
inline constexpr std::uint64_t kMaxCueBytes = 536870912;
// The battle folder's stems kept at most.
inline constexpr std::size_t kMaxBattleStems = 65536;

// The kind under which a cue is requested; the byte values are stable.
enum class CueKind : std::uint8_t {
  Sample = 0,
  Environment = 1,
  Ui = 2,
  Stream = 3,
  Speech = 4,
  SpeechPc = 5,
  SpeechMessage = 6,
};

// "sample", "environment", "ui", "stream", "speech", "speech_pc",
// "speech_message": the kind's name in messages and bookkeeping.
std::string_view display_name(CueKind kind) noexcept;

// The stems of the files that lie directly in "sound/speech/battle/" of a
// mounted data set. Built once; read-only afterwards, so any thread may ask.
class BattleSounds {
 public:
  BattleSounds() = default;
  static BattleSounds from_mount(const Vfs& vfs);
  // Whether the set holds the stem of `name`.
  bool contains(std::string_view name) const;
  const std::set<std::string, std::less<>>& stems() const { return stems_; }

 private:
  std::set<std::string, std::less<>> stems_;
};

// The file that serves a cue.
struct ResolvedCue {
  // The size the index records for the entry, when it records one above 0.
  std::optional<std::uint64_t> known_size;
  // The cue name as the caller passed it.
  std::string cue_name;
  // The virtual name the serving file is read back under.
  std::string path;
  std::uint32_t mount = 0;
  CueKind kind = CueKind::Sample;

  bool operator==(const ResolvedCue&) const = default;
};

// The last path segment ('/' or '\'), trimmed of white space, with ASCII
// letters lower-cased; none when nothing is left.
std::optional<std::string> leaf_of(std::string_view name);
// The leaf without its last extension (a leading '.' is no extension),
// trimmed again; none when nothing is left.
std::optional<std::string> stem_of(std::string_view name);
// The stem under which other modules key files.
inline std::optional<std::string> cue_stem(std::string_view name) { return stem_of(name); }
// The converted twin of a name ending exactly in ".mp3" or ".MP3": the same
// name ending in ".opus". Other names have none.
std::optional<std::string> opus_twin(std::string_view name);

// The virtual paths a cue is looked for under, in the order tried (empty when
// the name has no stem, or no leaf for a "ui" cue).
std::vector<std::string> cue_candidates(CueKind kind, std::string_view name, const BattleSounds& battle);

// The first candidate that exists (its Opus twin serving it when present).
// Each candidate tried is recorded in the read audit under its own name.
rw_core::Result<ResolvedCue> resolve_candidates(const Vfs& vfs, CueKind kind, std::string_view name,
                                                const std::vector<std::string>& candidates);
rw_core::Result<ResolvedCue> resolve_cue(const Vfs& vfs, CueKind kind, std::string_view name,
                                         const BattleSounds& battle);

// The bytes of the file that serves the cue, at most kMaxCueBytes of them. A
// size the index records is checked before anything is read.
rw_core::Result<std::vector<std::uint8_t>> read_cue(const Vfs& vfs, CueKind kind, std::string_view name,
                                                    const BattleSounds& battle);
// read_cue, then the decoder.
rw_core::Result<DecodedAudio> load_cue_mounted(const Vfs& vfs, CueKind kind, std::string_view name,
                                               const BattleSounds& battle);

}  // namespace rw_audio::cues
