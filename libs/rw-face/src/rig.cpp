#include "rw/face/rig.hpp"

#include <cmath>

#include "util/records.hpp"

namespace rw_face {
namespace {

namespace json = rw_core::json;
using rw_core::Error;
using rw_core::ErrorKind;
using util::store;
using util::store_opt;

constexpr json::RecordShape kFrameShape{"FaceFrame"};
constexpr json::Field<FaceFrame> kFrameFields[] = {
    {"right", true, store<util::read_floats<3>, &FaceFrame::right>},
    {"up", true, store<util::read_floats<3>, &FaceFrame::up>},
    {"forward", true, store<util::read_floats<3>, &FaceFrame::forward>},
};

constexpr json::RecordShape kLandmarkShape{"Landmark"};
constexpr json::Field<Landmark> kLandmarkFields[] = {
    {"pos", true, store<util::read_floats<3>, &Landmark::pos>},
    {"uv", false, store_opt<util::read_floats<2>, &Landmark::uv>},
    {"confidence", true, store<json::read_f32, &Landmark::confidence>},
};
constexpr auto read_landmark = util::read_rec<Landmark, kLandmarkShape, kLandmarkFields>;

constexpr json::RecordShape kLandmarksShape{"Landmarks"};
constexpr json::Field<Landmarks> kLandmarksFields[] = {
    {"nose_tip", true, store<read_landmark, &Landmarks::nose_tip>},
    {"chin", true, store<read_landmark, &Landmarks::chin>},
    {"mouth_centre", true, store<read_landmark, &Landmarks::mouth_centre>},
    {"mouth_left", true, store<read_landmark, &Landmarks::mouth_left>},
    {"mouth_right", true, store<read_landmark, &Landmarks::mouth_right>},
    {"upper_lip", true, store<read_landmark, &Landmarks::upper_lip>},
    {"lower_lip", true, store<read_landmark, &Landmarks::lower_lip>},
    {"eye_left", true, store<read_landmark, &Landmarks::eye_left>},
    {"eye_right", true, store<read_landmark, &Landmarks::eye_right>},
    {"jaw_pivot", true, store<read_landmark, &Landmarks::jaw_pivot>},
};

constexpr json::RecordShape kOverlaysShape{"Overlays"};
constexpr json::Field<Overlays> kOverlaysFields[] = {
    {"mouth_uv_centre", true, store<util::read_floats<2>, &Overlays::mouth_uv_centre>},
    {"mouth_uv_half_width", true, store<util::read_floats<2>, &Overlays::mouth_uv_half_width>},
    {"mouth_uv_down", true, store<util::read_floats<2>, &Overlays::mouth_uv_down>},
    {"eye_left_uv", true, store<util::read_floats<3>, &Overlays::eye_left_uv>},
    {"eye_right_uv", true, store<util::read_floats<3>, &Overlays::eye_right_uv>},
    {"lid_colour", true, store<util::read_floats<3>, &Overlays::lid_colour>},
    {"lip_colour", true, store<util::read_floats<3>, &Overlays::lip_colour>},
};

constexpr json::RecordShape kTuningShape{"Tuning"};
constexpr json::Field<Tuning> kTuningFields[] = {
    {"jaw_degrees", true, store<json::read_f32, &Tuning::jaw_degrees>},
    {"wide", true, store<json::read_f32, &Tuning::wide>},
    {"round", true, store<json::read_f32, &Tuning::round>},
    {"close", true, store<json::read_f32, &Tuning::close>},
    {"tuck", true, store<json::read_f32, &Tuning::tuck>},
    {"brow", true, store<json::read_f32, &Tuning::brow>},
};

constexpr json::RecordShape kRigShape{"FaceRig"};
constexpr json::Field<FaceRig> kRigFields[] = {
    {"version", true, store<util::read_u32, &FaceRig::version>},
    {"mesh", true, store<json::read_string, &FaceRig::mesh>},
    {"source_hash", true, store<json::read_u64, &FaceRig::source_hash>},
    {"face_submesh", true, store<json::read_u64, &FaceRig::face_submesh>},
    {"face_texture", false, store_opt<json::read_string, &FaceRig::face_texture>},
    {"frame", true, store<util::read_rec<FaceFrame, kFrameShape, kFrameFields>, &FaceRig::frame>},
    {"head_width", true, store<json::read_f32, &FaceRig::head_width>},
    {"landmarks", true, store<util::read_rec<Landmarks, kLandmarksShape, kLandmarksFields>, &FaceRig::landmarks>},
    {"overlays", false, store_opt<util::read_rec<Overlays, kOverlaysShape, kOverlaysFields>, &FaceRig::overlays>},
    {"tuning", true, store<util::read_rec<Tuning, kTuningShape, kTuningFields>, &FaceRig::tuning>},
    {"finder_version", true, store<util::read_u32, &FaceRig::finder_version>},
};

Error rig_error(ErrorKind kind, const Error& inner) { return Error(kind, "facerig: " + util::message_of(inner)); }

void write_landmark(json::PrettyWriter& w, const Landmark& l) {
  w.begin_object();
  w.key("pos");
  util::write_floats(w, l.pos);
  util::write_opt(w, "uv", l.uv);
  w.key("confidence");
  w.f32(l.confidence);
  w.end_object();
}

void write_overlays(json::PrettyWriter& w, const Overlays& o) {
  w.begin_object();
  w.key("mouth_uv_centre");
  util::write_floats(w, o.mouth_uv_centre);
  w.key("mouth_uv_half_width");
  util::write_floats(w, o.mouth_uv_half_width);
  w.key("mouth_uv_down");
  util::write_floats(w, o.mouth_uv_down);
  w.key("eye_left_uv");
  util::write_floats(w, o.eye_left_uv);
  w.key("eye_right_uv");
  util::write_floats(w, o.eye_right_uv);
  w.key("lid_colour");
  util::write_floats(w, o.lid_colour);
  w.key("lip_colour");
  util::write_floats(w, o.lip_colour);
  w.end_object();
}

}  // namespace

Landmark& Landmarks::at(std::size_t i) {
  Landmark* all[kLandmarkCount] = {&nose_tip,  &chin,      &mouth_centre, &mouth_left, &mouth_right,
                                   &upper_lip, &lower_lip, &eye_left,     &eye_right,  &jaw_pivot};
  return *all[i];
}

const Landmark& Landmarks::at(std::size_t i) const { return const_cast<Landmarks*>(this)->at(i); }

Landmark* Landmarks::find(std::string_view name) {
  for (std::size_t i = 0; i < kLandmarkCount; ++i) {
    if (kLandmarkNames[i] == name) return &at(i);
  }
  return nullptr;
}

const Landmark* Landmarks::find(std::string_view name) const { return const_cast<Landmarks*>(this)->find(name); }

rw_core::Result<FaceRig> FaceRig::from_json(std::string_view text) {
  auto tree = json::parse(text);
  if (!tree) return rig_error(ErrorKind::Parse, tree.error());
  FaceRig rig;
  auto r = json::read_record<FaceRig>(json::Input{text, *tree}, kRigShape, kRigFields, rig);
  if (!r) return rig_error(ErrorKind::Parse, r.error());
  if (rig.version != kFaceRigVersion) {
    return Error(ErrorKind::Unsupported,
                 rw_core::cat("facerig: version ", rig.version, ", this build reads ", kFaceRigVersion));
  }
  bool finite = std::isfinite(rig.head_width) && rig.head_width > 0;
  for (std::size_t i = 0; i < kLandmarkCount; ++i) {
    for (float c : rig.landmarks.at(i).pos) finite = finite && std::isfinite(c);
  }
  if (!finite) return Error(ErrorKind::Schema, "facerig: non-finite landmark");
  return rig;
}

rw_core::Result<std::string> FaceRig::to_json() const {
  json::PrettyWriter w;
  w.begin_object();
  w.key("version");
  w.u64(version);
  w.key("mesh");
  w.string(mesh);
  w.key("source_hash");
  w.u64(source_hash);
  w.key("face_submesh");
  w.u64(face_submesh);
  util::write_opt(w, "face_texture", face_texture);
  w.key("frame");
  w.begin_object();
  w.key("right");
  util::write_floats(w, frame.right);
  w.key("up");
  util::write_floats(w, frame.up);
  w.key("forward");
  util::write_floats(w, frame.forward);
  w.end_object();
  w.key("head_width");
  w.f32(head_width);
  w.key("landmarks");
  w.begin_object();
  for (std::size_t i = 0; i < kLandmarkCount; ++i) {
    w.key(kLandmarkNames[i]);
    write_landmark(w, landmarks.at(i));
  }
  w.end_object();
  w.key("overlays");
  if (overlays) {
    write_overlays(w, *overlays);
  } else {
    w.null();
  }
  w.key("tuning");
  w.begin_object();
  const std::pair<std::string_view, float> t[] = {{"jaw_degrees", tuning.jaw_degrees},
                                                  {"wide", tuning.wide},
                                                  {"round", tuning.round},
                                                  {"close", tuning.close},
                                                  {"tuck", tuning.tuck},
                                                  {"brow", tuning.brow}};
  for (const auto& [k, v] : t) {
    w.key(k);
    w.f32(v);
  }
  w.end_object();
  w.key("finder_version");
  w.u64(finder_version);
  w.end_object();
  return w.take();
}

}  // namespace rw_face
