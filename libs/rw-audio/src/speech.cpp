#include "rw/audio/speech.hpp"

#include "rw/core/text.hpp"
#include "rw/io/vfs.hpp"

namespace rw_audio::speech {
namespace {

using rw_core::cat;
using rw_core::Error;
using rw_core::ErrorKind;
using rw_core::Result;

// The engine knows the speech slots 0 to 6.
constexpr std::uint32_t kLastSlot = 6;

Error langid_oversize(std::uint64_t size) {
  return Error(ErrorKind::Limit, cat("langid: ", kLangIdPath, " is ", size, " bytes, over the ", kMaxLangIdBytes,
                                     " bound"));
}

}  // namespace

std::string_view folder_of(SpeechBank bank) noexcept {
  switch (bank) {
    case SpeechBank::Npc:
      return "sound/speech";
    case SpeechBank::Female:
      return "sound/speech/female";
    case SpeechBank::Male:
      return "sound/speech/male";
    case SpeechBank::Messages:
      return "sound/speech/messages";
  }
  return "sound/speech";
}

CueKind reported_kind(SpeechBank bank) noexcept {
  switch (bank) {
    case SpeechBank::Npc:
      return CueKind::Speech;
    case SpeechBank::Female:
    case SpeechBank::Male:
      return CueKind::SpeechPc;
    case SpeechBank::Messages:
      return CueKind::SpeechMessage;
  }
  return CueKind::Speech;
}

std::vector<std::string> speech_candidates(SpeechBank bank, std::string_view name) {
  const auto stem = cues::stem_of(name);
  if (!stem) return {};
  return {cat(folder_of(bank), "/", *stem, ".mp3")};
}

Result<ResolvedCue> resolve_speech(const Vfs& vfs, SpeechBank bank, std::string_view name) {
  return cues::resolve_candidates(vfs, reported_kind(bank), name, speech_candidates(bank, name));
}

Result<LangId> LangId::parse(std::string_view text) {
  if (text.size() > kMaxLangIdBytes) {
    return Error(ErrorKind::Limit, cat("langid: ", text.size(), " bytes exceeds the ", kMaxLangIdBytes, " bound"));
  }
  const auto word = text.find("ClientLanguage");
  if (word == std::string_view::npos) return Error(ErrorKind::Schema, "langid: no `ClientLanguage` assignment");
  const auto equals = text.find('=', word);
  if (equals == std::string_view::npos) return Error(ErrorKind::Schema, "langid: `ClientLanguage` has no `=`");
  std::size_t at = equals + 1;
  while (at < text.size() &&
         (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\f' || text[at] == '\r')) {
    ++at;
  }
  if (at == text.size() || text[at] < '0' || text[at] > '9') {
    return Error(ErrorKind::Schema, "langid: `ClientLanguage` is not a decimal index");
  }
  std::uint32_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    if (__builtin_mul_overflow(value, 10u, &value) ||
        __builtin_add_overflow(value, static_cast<std::uint32_t>(text[at] - '0'), &value)) {
      return Error(ErrorKind::Limit, "langid: index overflows");
    }
  }
  if (value > 255) return Error(ErrorKind::Limit, "langid: index overflows");
  if (value > kLastSlot) {
    return Error(ErrorKind::Schema,
                 cat("langid: ClientLanguage ", value,
                     " names no language (the engine's slots are 0..=6: the file's comment covers 0..=4, patch "
                     "1.61 added 5 Russian and 6 Polish)"));
  }
  return LangId{static_cast<std::uint8_t>(value)};
}

Result<LangId> LangId::from_mount(const Vfs& vfs) {
  // An oversize file whose size the index knows is refused unread.
  if (const auto probe = vfs.resolve_probe(kLangIdPath); probe && probe->size && *probe->size > kMaxLangIdBytes) {
    vfs.audit(kLangIdPath, true, probe->mount);
    return langid_oversize(*probe->size);
  }
  auto bytes = vfs.read_virtual(kLangIdPath);
  if (!bytes.ok()) return std::move(bytes).error().context(cat("langid: read ", kLangIdPath));
  if (bytes->size() > kMaxLangIdBytes) return langid_oversize(bytes->size());
  const std::string_view raw(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  return parse(rw_core::lossy_utf8(raw));
}

}  // namespace rw_audio::speech
