#include "rw/face/overrides.hpp"

#include <cmath>
#include <mutex>

#include "rw/core/debug.hpp"
#include "util/records.hpp"

namespace rw_face {

RW_DEBUG_RECORD(LandmarkEdit, pos, uv, confidence)
RW_DEBUG_RECORD(TuningEdit, jaw_degrees, wide, round, close, tuck, brow)
RW_DEBUG_RECORD(EyeballEdit, back, medial, scale)
RW_DEBUG_RECORD(Override, reject, include, reason, mouth_overlay, landmarks, tuning, eyeballs)

namespace {

namespace json = rw_core::json;
using rw_core::Error;
using rw_core::ErrorKind;
using util::store_opt;

constexpr json::RecordShape kLandmarkEditShape{"LandmarkEdit", true};
constexpr json::Field<LandmarkEdit> kLandmarkEditFields[] = {
    {"pos", false, store_opt<util::read_floats<3>, &LandmarkEdit::pos>},
    {"uv", false, store_opt<util::read_floats<2>, &LandmarkEdit::uv>},
    {"confidence", false, store_opt<json::read_f32, &LandmarkEdit::confidence>},
};

constexpr json::RecordShape kTuningEditShape{"TuningEdit", true};
constexpr json::Field<TuningEdit> kTuningEditFields[] = {
    {"jaw_degrees", false, store_opt<json::read_f32, &TuningEdit::jaw_degrees>},
    {"wide", false, store_opt<json::read_f32, &TuningEdit::wide>},
    {"round", false, store_opt<json::read_f32, &TuningEdit::round>},
    {"close", false, store_opt<json::read_f32, &TuningEdit::close>},
    {"tuck", false, store_opt<json::read_f32, &TuningEdit::tuck>},
    {"brow", false, store_opt<json::read_f32, &TuningEdit::brow>},
};

constexpr json::RecordShape kEyeballEditShape{"EyeballEdit", true};
constexpr json::Field<EyeballEdit> kEyeballEditFields[] = {
    {"back", false, store_opt<json::read_f32, &EyeballEdit::back>},
    {"medial", false, store_opt<json::read_f32, &EyeballEdit::medial>},
    {"scale", false, store_opt<json::read_f32, &EyeballEdit::scale>},
};

template <auto Reader, auto Member>
rw_core::Status store(const json::Input& in, Override& out) {
  return util::store<Reader, Member>(in, out);
}

constexpr json::RecordShape kOverrideShape{"Override", true};
constexpr json::Field<Override> kOverrideFields[] = {
    {"reject", false, store_opt<json::read_bool, &Override::reject>},
    {"include", false, store_opt<json::read_bool, &Override::include>},
    {"reason", false, store_opt<json::read_string, &Override::reason>},
    {"mouth_overlay", false, store_opt<json::read_bool, &Override::mouth_overlay>},
    {"landmarks", false,
     store<util::read_map<LandmarkEdit, kLandmarkEditShape, kLandmarkEditFields>, &Override::landmarks>},
    {"tuning", false, store<util::read_rec<TuningEdit, kTuningEditShape, kTuningEditFields>, &Override::tuning>},
    {"eyeballs", false, store<util::read_map<EyeballEdit, kEyeballEditShape, kEyeballEditFields>, &Override::eyeballs>},
};

rw_core::Result<Override> read_override(const json::Input& in) {
  Override o;
  auto r = json::read_record<Override>(in, kOverrideShape, kOverrideFields, o);
  if (!r) return std::move(r).error();
  return o;
}

template <class T>
void lay_over(std::optional<T>& base, const std::optional<T>& user) {
  if (user) base = user;
}

bool in_range(const std::optional<float>& v, float lo, float hi) {
  return !v || (std::isfinite(*v) && *v >= lo && *v <= hi);
}

// The built-in table shipped with the programs. It names the retail game's
// own heads, which this build has no data for, so it holds no entries.
constexpr std::string_view kShippedBuiltIn = "{}";

std::mutex g_builtin_mutex;
std::optional<std::string> g_builtin_text;  // a replacement installed by tests

}  // namespace

rw_core::Result<Override> Override::from_json(std::string_view text) {
  auto tree = json::parse(text);
  if (!tree) return Error(ErrorKind::Parse, "face override: " + util::message_of(tree.error()));
  auto o = read_override(json::Input{text, *tree});
  if (!o) return Error(ErrorKind::Parse, "face override: " + util::message_of(o.error()));
  return o;
}

std::string Override::to_compact_json() const {
  util::CompactWriter w;
  w.begin_object();
  util::write_opt(w, "reject", reject);
  util::write_opt(w, "include", include);
  util::write_opt(w, "reason", reason);
  util::write_opt(w, "mouth_overlay", mouth_overlay);
  w.key("landmarks");
  w.begin_object();
  for (const auto& [name, e] : landmarks) {
    w.key(name);
    w.begin_object();
    util::write_opt(w, "pos", e.pos);
    util::write_opt(w, "uv", e.uv);
    util::write_opt(w, "confidence", e.confidence);
    w.end_object();
  }
  w.end_object();
  w.key("tuning");
  w.begin_object();
  util::write_opt(w, "jaw_degrees", tuning.jaw_degrees);
  util::write_opt(w, "wide", tuning.wide);
  util::write_opt(w, "round", tuning.round);
  util::write_opt(w, "close", tuning.close);
  util::write_opt(w, "tuck", tuning.tuck);
  util::write_opt(w, "brow", tuning.brow);
  w.end_object();
  w.key("eyeballs");
  w.begin_object();
  for (const auto& [side, e] : eyeballs) {
    w.key(side);
    w.begin_object();
    util::write_opt(w, "back", e.back);
    util::write_opt(w, "medial", e.medial);
    util::write_opt(w, "scale", e.scale);
    w.end_object();
  }
  w.end_object();
  w.end_object();
  return w.take();
}

std::string Override::debug_text() const { return rw_core::debug::to_debug(*this); }

void Override::merge(const Override& user) {
  lay_over(reject, user.reject);
  lay_over(include, user.include);
  lay_over(mouth_overlay, user.mouth_overlay);
  lay_over(reason, user.reason);
  for (const auto& [name, e] : user.landmarks) {
    LandmarkEdit& mine = landmarks[name];
    lay_over(mine.pos, e.pos);
    lay_over(mine.uv, e.uv);
    lay_over(mine.confidence, e.confidence);
  }
  lay_over(tuning.jaw_degrees, user.tuning.jaw_degrees);
  lay_over(tuning.wide, user.tuning.wide);
  lay_over(tuning.round, user.tuning.round);
  lay_over(tuning.close, user.tuning.close);
  lay_over(tuning.tuck, user.tuning.tuck);
  lay_over(tuning.brow, user.tuning.brow);
  for (const auto& [side, e] : user.eyeballs) {
    EyeballEdit& mine = eyeballs[side];
    lay_over(mine.back, e.back);
    lay_over(mine.medial, e.medial);
    lay_over(mine.scale, e.scale);
  }
}

rw_core::Status Override::apply(FaceRig& rig) const {
  FaceRig edited = rig;
  for (const auto& [name, e] : landmarks) {
    Landmark* l = edited.landmarks.find(name);
    if (l == nullptr) return Error(ErrorKind::Schema, rw_core::cat("face override: unknown landmark \"", name, "\""));
    if (e.pos) l->pos = *e.pos;
    if (e.uv) l->uv = e.uv;
    if (e.confidence) {
      // NaN stays NaN and is refused by the read-back below.
      float c = *e.confidence;
      if (c < 0) c = 0;
      if (c > 1) c = 1;
      l->confidence = c;
    }
  }
  const auto set = [](float& target, const std::optional<float>& v) {
    if (v) target = *v;
  };
  set(edited.tuning.jaw_degrees, tuning.jaw_degrees);
  set(edited.tuning.wide, tuning.wide);
  set(edited.tuning.round, tuning.round);
  set(edited.tuning.close, tuning.close);
  set(edited.tuning.tuck, tuning.tuck);
  set(edited.tuning.brow, tuning.brow);
  for (const auto& [side, e] : eyeballs) {
    const bool ok = (side == "left" || side == "right") && in_range(e.back, -0.5f, 0.5f) &&
                    in_range(e.medial, -0.5f, 0.5f) && in_range(e.scale, 0.5f, 1.5f);
    if (!ok) return Error(ErrorKind::Schema, rw_core::cat("face override: bad eyeball edit \"", side, "\""));
  }
  if (mouth_overlay == false && edited.overlays) edited.overlays->mouth_uv_half_width = {0, 0};
  auto text = edited.to_json();
  if (!text) return std::move(text).error();
  auto back = FaceRig::from_json(*text);
  if (!back) return std::move(back).error();
  rig = std::move(*back);
  return {};
}

std::optional<EyeballEdit> Override::eyeball(std::size_t side) const {
  if (side > 1) return std::nullopt;
  const auto it = eyeballs.find(side == 0 ? "left" : "right");
  if (it == eyeballs.end()) return std::nullopt;
  const EyeballEdit& e = it->second;
  if (!e.back && !e.medial && !e.scale) return std::nullopt;
  return e;
}

namespace overrides {

std::string_view built_in_text() { return kShippedBuiltIn; }

rw_core::Result<std::map<std::string, Override>> load_built_in(std::string_view text) {
  const auto fail = [](const Error& e) {
    return Error(ErrorKind::Parse, "built-in overrides: " + util::message_of(e));
  };
  auto tree = json::parse(text);
  if (!tree) return fail(tree.error());
  const json::Input in{text, *tree};
  if (tree->type != json::Node::Type::Object) return fail(in.invalid_type("a map"));
  std::map<std::string, Override> table;
  for (std::size_t m = 0; m < tree->items.size(); ++m) {
    auto o = read_override(json::Input{text, tree->items[m]});
    if (!o) return fail(o.error());
    table[tree->keys[m]] = std::move(*o);
  }
  return table;
}

void replace_built_in_text(std::optional<std::string> text) {
  const std::lock_guard lock(g_builtin_mutex);
  g_builtin_text = std::move(text);
}

rw_core::Result<Override> resolve(std::string_view head, const std::optional<std::string>& user_text) {
  std::optional<std::string> replaced;
  {
    const std::lock_guard lock(g_builtin_mutex);
    replaced = g_builtin_text;
  }
  auto table = load_built_in(replaced ? std::string_view(*replaced) : built_in_text());
  if (!table) return std::move(table).error();
  Override resolved;
  if (const auto it = table->find(std::string(head)); it != table->end()) resolved = it->second;
  if (user_text) {
    auto user = Override::from_json(*user_text);
    if (!user) return std::move(user).error();
    resolved.merge(*user);
  }
  return resolved;
}

}  // namespace overrides
}  // namespace rw_face
