// PENDING(FACE): face analysis. Head extraction, the landmark finder, the
// coverage checks, the mono mix-down, the lip-sync analyser and the lip
// track encoder are stand-ins until face analysis is built; each gives a
// neutral answer (an empty head mesh, the refusal NoFace, no coverage
// reason, no samples, an empty track, and an encoder that refuses) unless a
// test installs its own.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "rw/core/result.hpp"
#include "rw/face/head.hpp"
#include "rw/face/landmarks.hpp"
#include "rw/face/lipsync.hpp"

namespace rw_face::pending {

struct FaceAnalysis {
  std::function<HeadMesh(const rw_assets::MsbDocument&, const rw_assets::BsiDocument&, const rw_assets::BorDocument&)>
      extract;
  std::function<std::variant<FaceRig, NoRig>(std::string_view, std::uint64_t, const HeadMesh&,
                                             const rw_image::DecodedImage*)>
      find_rig;
  std::function<std::optional<std::string>(std::string_view)> classify;
  std::function<std::optional<std::string>(const FaceRig&)> trust;
  std::function<Mono(const DecodedAudio&)> mono;
  std::function<lipsync::Analysis(const Mono&, std::uint64_t, const std::optional<std::string>&)> analyse;
  std::function<rw_core::Result<std::vector<std::uint8_t>>(const LipTrack&)> encode;
};

// Installs answers (tests); an empty member keeps the stand-in's own, and
// FaceAnalysis{} restores them all. Not to be called while a conversion runs.
void replace_face_analysis(FaceAnalysis answers);

}  // namespace rw_face::pending
