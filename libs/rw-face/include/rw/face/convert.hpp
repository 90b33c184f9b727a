// Face conversion runs: the install's heads to face rigs and its speech
// clips to lip tracks, written into the faces folder of the converted game
// data, with the faces manifest that records what each output was made from
// so that a later run converts only what changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "rw/core/result.hpp"
#include "rw/face/lipsync.hpp"
#include "rw/image/pixel.hpp"

namespace rw_face::convert {

// The game-data folder joined with "faces".
std::filesystem::path faces_dir(const std::filesystem::path& gamedata);
// The converted game-data folder: EMBERLANE_GAMEDATA when not empty; a
// conversion in the install that RUNEWARDEN_INSTALL or RUNEWARDEN_CORPUS
// names; LOCALAPPDATA/Emberlane/gamedata; the per-user data folder's
// emberlane/gamedata; else "gamedata".
std::filesystem::path gamedata_dir();
// faces / "overrides" / (head + ".json").
std::filesystem::path override_path(const std::filesystem::path& faces, std::string_view head);
// "lipsync/" + bank + "/" + stem + ".lip".
std::string lip_relative(std::string_view bank, std::string_view stem);
// The tool tag of rigs, "facerig/6.2".
std::string rig_tool();
inline constexpr std::string_view kLipTool = "lipsync/3";

// The voice bank ("npc", "male" or "female") and lower-case stem of a speech
// clip path, or nothing for a path that is no speech clip.
std::optional<std::pair<std::string_view, std::string>> speech_bank(std::string_view path);

struct Entry {
  std::string source;
  std::uint64_t source_hash = 0;
  std::string tool;
  std::string output;      // relative to the faces folder; empty for a decision not to convert
  std::string note;        // the reason when there is no output
  std::uint64_t date = 0;  // seconds since 1970

  bool operator==(const Entry&) const = default;
};

struct Manifest {
  std::uint32_t version = 1;
  std::map<std::string, Entry> entries;

  // Never fails: text that is not a manifest of version 1 gives an empty one.
  static Manifest from_bytes(std::span<const std::uint8_t> bytes);
  // The pretty JSON text that save() writes.
  std::string to_json() const;
  // Writes faces/manifest.json through "manifest.json.tmp", unless the file
  // already holds the same bytes.
  rw_core::Status save(const std::filesystem::path& faces) const;
  // The entry under `key` was made from this hash by this tool, and its
  // output is empty or present.
  bool is_current_with(std::string_view key, std::uint64_t source_hash, std::string_view tool,
                       const std::function<bool(std::string_view)>& present) const;

  bool operator==(const Manifest&) const = default;
};

struct Report {
  std::vector<std::string> errors;
  std::vector<std::string> notes;  // clips skipped as placeholders
  std::size_t written = 0;
  std::size_t current = 0;
  std::size_t skipped = 0;
  std::map<std::string, std::vector<std::string>> reasons;  // skip reason to heads
  bool changed = false;
};

// A test of a path relative to the faces folder.
using PathTest = std::function<bool(std::string_view)>;

struct RigInput {
  std::string head;  // the stem of the head's .msb file
  std::vector<std::uint8_t> msb;
  std::vector<std::uint8_t> bsi;
  std::vector<std::uint8_t> bor;
  // The decoded face texture of a texture name, or nothing.
  std::function<std::optional<rw_image::DecodedImage>(std::string_view)> texture;
};

// Converts one head; true when the manifest changed (a rig written or a skip
// recorded).
bool convert_rig_in(const RigInput& input, const std::filesystem::path& faces, const PathTest& present,
                    const PathTest& trusted, bool dry, Manifest& manifest, Report& report);

// The audio decoder the caller supplies (the audio library's, in the setup).
using Decoder = std::function<rw_core::Result<DecodedAudio>(std::span<const std::uint8_t>)>;

// Converts a batch of (path, bytes) speech clips over 1 to 32 worker threads;
// `texts` maps lower-case tags to the spoken lines. Without a decoder every
// clip to convert fails with "no audio decoder".
Report convert_lipsync_with_texts_in(std::vector<std::pair<std::string, std::vector<std::uint8_t>>> clips,
                                     const std::unordered_map<std::string, std::string>& texts,
                                     const std::filesystem::path& faces, const PathTest& present,
                                     const PathTest& trusted, bool dry, Manifest& manifest, std::size_t threads,
                                     const Decoder& decode);

}  // namespace rw_face::convert

namespace rw_face::census {

// The original's own placeholder clips: "sound/speech/s" + digits + ".mp3",
// backslashes as slashes and ASCII case ignored.
bool is_unreferenced_speech_stub(std::string_view path);

}  // namespace rw_face::census
