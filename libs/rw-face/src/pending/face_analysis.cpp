#include "pending/face_analysis.hpp"

#include <mutex>

#include "rw/face/coverage.hpp"

namespace rw_face {
namespace {

std::mutex g_mutex;
pending::FaceAnalysis g_answers;

pending::FaceAnalysis answers() {
  const std::lock_guard lock(g_mutex);
  return g_answers;
}

}  // namespace

void pending::replace_face_analysis(FaceAnalysis installed) {
  const std::lock_guard lock(g_mutex);
  g_answers = std::move(installed);
}

HeadMesh HeadMesh::extract(const rw_assets::MsbDocument& msb, const rw_assets::BsiDocument& bsi,
                           const rw_assets::BorDocument& bor) {
  if (auto f = answers().extract) return f(msb, bsi, bor);
  return HeadMesh{};
}

std::variant<FaceRig, NoRig> landmarks::find_rig(std::string_view head, std::uint64_t source_hash, const HeadMesh& mesh,
                                                 const rw_image::DecodedImage* texture) {
  if (auto f = answers().find_rig) return f(head, source_hash, mesh, texture);
  return NoRig{NoRig::Kind::NoFace, 0};
}

std::optional<std::string> coverage::classify(std::string_view head) {
  if (auto f = answers().classify) return f(head);
  return std::nullopt;
}

std::optional<std::string> coverage::trust(const FaceRig& rig) {
  if (auto f = answers().trust) return f(rig);
  return std::nullopt;
}

Mono Mono::from_decoded(const DecodedAudio& audio) {
  if (auto f = answers().mono) return f(audio);
  return Mono{{}, audio.sample_rate};
}

lipsync::Analysis lipsync::analyse_with_text(const Mono& mono, std::uint64_t source_hash,
                                             const std::optional<std::string>& text) {
  if (auto f = answers().analyse) return f(mono, source_hash, text);
  return Analysis{};
}

rw_core::Result<std::vector<std::uint8_t>> LipTrack::encode() const {
  if (auto f = answers().encode) return f(*this);
  // Refusing keeps a run without the encoder from recording empty tracks as
  // current outputs.
  return rw_core::Error(rw_core::ErrorKind::Unsupported, "lip track encoding is not built yet");
}

}  // namespace rw_face
