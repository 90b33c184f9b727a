// The game's cue loader: the install's files, an optional speech overlay in
// front of them for spoken lines, and notes of what served each cue.
#include "rw/sound/loader.hpp"

#include <cstdio>

#include "rw/audio/decode.hpp"
#include "rw/audio/speech.hpp"
#include "rw/core/text.hpp"
#include "rw/io/vfs.hpp"

namespace rw_sound {

using rw_audio::AudioContainer;
using rw_audio::speech::SpeechBank;
using rw_core::cat;

void SourceNotes::add(std::string note) {
  std::lock_guard lock(mutex);
  notes.push_back(std::move(note));
}

std::vector<std::string> SourceNotes::copy() const {
  std::lock_guard lock(mutex);
  return notes;
}

std::string_view container_name(AudioContainer container) {
  switch (container) {
    case AudioContainer::Wav: return "wav";
    case AudioContainer::Mp3: return "mp3";
    case AudioContainer::Adts: return "aac";
    case AudioContainer::OggOpus: return "opus";
    case AudioContainer::OggVorbis: return "vorbis";
    case AudioContainer::Flac: return "flac";
    case AudioContainer::Unknown: break;
  }
  return "unknown";
}

VfsLoader::VfsLoader(std::shared_ptr<const Vfs> vfs, std::shared_ptr<SourceNotes> sources)
    : vfs_(std::move(vfs)), battle_(rw_audio::cues::BattleSounds::from_mount(*vfs_)), sources_(std::move(sources)) {}

VfsLoader VfsLoader::make(Vfs vfs) { return shared(std::make_shared<const Vfs>(std::move(vfs))); }

VfsLoader VfsLoader::shared(std::shared_ptr<const Vfs> vfs) {
  return VfsLoader(std::move(vfs), std::make_shared<SourceNotes>());
}

void VfsLoader::note_source(std::string_view category, std::string_view name, const DecodedAudio& audio) {
  sources_->add(cat(category, ":", name, ":", container_name(audio.container)));
}

void VfsLoader::note_choice(std::string_view name, std::string_view origin) {
  if (!overlay_) return;
  choices_.push_back(cat(overlay_->language, " ", name, ": ", origin));
  if (origin == "install" && noted_languages_.insert(overlay_->language).second) {
    std::string line = cat("runewarden: note: speech language ", overlay_->language, ": no file for '", name,
                           "', playing the install language's recording (logged once per language)\n");
    std::fputs(line.c_str(), stderr);
  }
}

rw_core::Result<DecodedAudio> VfsLoader::load(CueKind kind, std::string_view name) {
  if (kind == CueKind::Speech && overlay_ && overlay_->vfs) {
    auto audio = rw_audio::cues::load_cue_mounted(*overlay_->vfs, CueKind::Speech, name, battle_);
    if (audio.ok()) {
      note_choice(name, "overlay");
      note_source("speech", name, *audio);
      return audio;
    }
  }
  auto audio = rw_audio::cues::load_cue_mounted(*vfs_, kind, name, battle_);
  if (!audio.ok()) return audio;
  if (kind == CueKind::Speech) note_choice(name, "install");
  note_source(rw_audio::cues::display_name(kind), name, *audio);
  return audio;
}

rw_core::Result<DecodedAudio> VfsLoader::load_pc(bool female, std::string_view name) {
  const SpeechBank banks[2] = {female ? SpeechBank::Female : SpeechBank::Male,
                               female ? SpeechBank::Male : SpeechBank::Female};
  auto note_pc = [&](const DecodedAudio& audio) {
    sources_->add(cat("speech_pc:", name, ":", container_name(audio.container)));
  };
  if (overlay_ && overlay_->vfs) {
    for (SpeechBank bank : banks) {
      auto resolved = rw_audio::speech::resolve_speech(*overlay_->vfs, bank, name);
      if (!resolved.ok()) continue;
      auto bytes = overlay_->vfs->read_virtual(resolved->path);
      if (!bytes.ok()) continue;
      auto audio = rw_audio::decode::decode(*bytes);
      if (!audio.ok()) continue;
      note_choice(name, "overlay");
      note_pc(*audio);
      return audio;
    }
    note_choice(name, "install");
  }
  auto resolved = rw_audio::speech::resolve_speech(*vfs_, banks[0], name);
  if (!resolved.ok()) {
    auto second = rw_audio::speech::resolve_speech(*vfs_, banks[1], name);
    if (!second.ok()) return resolved.error();
    resolved = std::move(second);
  }
  auto bytes = vfs_->read_virtual(resolved->path);
  if (!bytes.ok()) return bytes.error();
  auto audio = rw_audio::decode::decode(*bytes);
  if (!audio.ok()) return std::move(audio.error()).context(cat("cue: speech_pc ('", name, "')"));
  note_pc(*audio);
  return audio;
}

LoaderForker VfsLoader::forker() {
  return [vfs = vfs_, sources = sources_]() -> std::unique_ptr<CueLoader> {
    return std::unique_ptr<CueLoader>(new VfsLoader(vfs, sources));
  };
}

}  // namespace rw_sound
