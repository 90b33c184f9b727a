// Reading sound cues for the sound system: the loader interface, and the
// game's loader over the mounted data with an optional speech overlay (the
// speech of another language) and notes of which files served the cues.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "rw/audio/cues.hpp"
#include "rw/audio/decoded.hpp"
#include "rw/core/result.hpp"

namespace rw_io::vfs {
class Vfs;
}

namespace rw_sound {

using rw_audio::DecodedAudio;
using rw_audio::cues::CueKind;
using rw_io::vfs::Vfs;

// The speech of another language, played before the install's own.
struct SpeechOverlay {
  std::string language;
  std::shared_ptr<const Vfs> vfs;
};

class CueLoader;

// Made once on any thread: a new loader over the same data. Empty when the
// loader cannot be forked.
using LoaderForker = std::function<std::unique_ptr<CueLoader>()>;

class CueLoader {
 public:
  virtual ~CueLoader() = default;

  // A cue of any kind.
  virtual rw_core::Result<DecodedAudio> load(CueKind kind, std::string_view name) = 0;
  // Source notes "category:cue:container", oldest first.
  virtual std::vector<std::string> sources() const = 0;
  // A line of the player character's voice.
  virtual rw_core::Result<DecodedAudio> load_pc(bool female, std::string_view name) = 0;
  // A maker of a loader over the same data, for another thread.
  virtual LoaderForker forker() = 0;
  // Sets or (with null) clears the speech overlay.
  virtual void set_speech_overlay(std::shared_ptr<const SpeechOverlay> overlay) = 0;
  // Choice notes "language cue: origin", oldest first.
  virtual std::vector<std::string> speech_choices() const = 0;
};

// The source notes shared by a loader and every loader forked from it.
struct SourceNotes {
  mutable std::mutex mutex;
  std::vector<std::string> notes;

  void add(std::string note);
  std::vector<std::string> copy() const;
};

// The game's loader over its mounted data.
class VfsLoader final : public CueLoader {
 public:
  // Takes the mounted data and shares it.
  static VfsLoader make(Vfs vfs);
  // Over already shared data.
  static VfsLoader shared(std::shared_ptr<const Vfs> vfs);

  rw_core::Result<DecodedAudio> load(CueKind kind, std::string_view name) override;
  std::vector<std::string> sources() const override { return sources_->copy(); }
  rw_core::Result<DecodedAudio> load_pc(bool female, std::string_view name) override;
  LoaderForker forker() override;
  void set_speech_overlay(std::shared_ptr<const SpeechOverlay> overlay) override { overlay_ = std::move(overlay); }
  std::vector<std::string> speech_choices() const override { return choices_; }

 private:
  VfsLoader(std::shared_ptr<const Vfs> vfs, std::shared_ptr<SourceNotes> sources);

  void note_source(std::string_view category, std::string_view name, const DecodedAudio& audio);
  void note_choice(std::string_view name, std::string_view origin);

  std::shared_ptr<const Vfs> vfs_;
  rw_audio::cues::BattleSounds battle_;
  std::shared_ptr<const SpeechOverlay> overlay_;
  std::vector<std::string> choices_;
  std::set<std::string> noted_languages_;
  std::shared_ptr<SourceNotes> sources_;
};

// "wav", "mp3", "aac", "opus", "vorbis", "flac" or "unknown".
std::string_view container_name(rw_audio::AudioContainer container);

}  // namespace rw_sound
