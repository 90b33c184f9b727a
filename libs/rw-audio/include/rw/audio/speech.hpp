// Spoken lines: the speech folders of the game data and the install's speech
// language slot.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rw/audio/cues.hpp"
#include "rw/core/result.hpp"

namespace rw_audio::speech {

using cues::CueKind;
using cues::ResolvedCue;
using cues::Vfs;

// "langid.lua" is read up to this many bytes.
inline constexpr std::size_t kMaxLangIdBytes = 65536;
// Where the install names its speech language.
inline constexpr std::string_view kLangIdPath = "sound/speech/langid.lua";

// The folder of a spoken line; the byte values are stable.
enum class SpeechBank : std::uint8_t {
  Npc = 0,
  Female = 1,
  Male = 2,
  Messages = 3,
};

// "sound/speech", "sound/speech/female", "sound/speech/male",
// "sound/speech/messages".
std::string_view folder_of(SpeechBank bank) noexcept;
// The kind a bank's lines are reported under: Speech for Npc, SpeechPc for
// Female and Male, SpeechMessage for Messages.
CueKind reported_kind(SpeechBank bank) noexcept;

// "{folder}/{stem}.mp3", or nothing when the name has no stem.
std::vector<std::string> speech_candidates(SpeechBank bank, std::string_view name);
rw_core::Result<ResolvedCue> resolve_speech(const Vfs& vfs, SpeechBank bank, std::string_view name);

// The speech language slot of the install, 0 to 6 (5 Russian, 6 Polish).
struct LangId {
  std::uint8_t value = 0;

  // The number assigned after the first "ClientLanguage" of the text.
  static rw_core::Result<LangId> parse(std::string_view text);
  // parse of the mounted "sound/speech/langid.lua".
  static rw_core::Result<LangId> from_mount(const Vfs& vfs);

  bool operator==(const LangId&) const = default;
};

}  // namespace rw_audio::speech
