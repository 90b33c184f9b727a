// Footstep, work and interface cue names, and the footstep stride.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "rw/config/resolve.hpp"
#include "rw/config/schema.hpp"
#include "rw/config/values.hpp"
#include "rw/sound/footsteps.hpp"
#include "rw/sound/ui.hpp"
#include "rw/sound/work.hpp"

namespace {

using namespace rw_sound;

TEST(Footsteps, CueByNameAndWalkFlag) {
  EXPECT_EQ(footstep_cue("Figure_Titan_Boss", false), "step_titan");
  EXPECT_EQ(footstep_cue("blade_talon", false), "step_talon");
  EXPECT_EQ(footstep_cue("titan_blade", false), "step_titan");
  EXPECT_EQ(footstep_cue("BLADEdancer", false), "step_blade");
  EXPECT_EQ(footstep_cue("", false), "step_normal");
  EXPECT_EQ(footstep_cue("figure_titan", true), "walk");
}

TEST(Footsteps, StrideIsAtLeastAFifth) {
  EXPECT_FLOAT_EQ(stride_of(0.05f), 0.05f);
  EXPECT_FLOAT_EQ(stride_of(-3.0f), 0.05f);
  EXPECT_FLOAT_EQ(stride_of(0.06f), 0.06f);
  EXPECT_FLOAT_EQ(stride_of(NAN), 0.05f);
  EXPECT_FLOAT_EQ(stride_of(1.25f), 1.25f);
}

TEST(Footsteps, StrideReadsTheTuning) {
  rw_config::install(rw_config::values::Config::defaults());
  EXPECT_FLOAT_EQ(stride(), 1.25f);
  auto config = rw_config::values::Config::defaults();
  ASSERT_TRUE(config.set(rw_config::keys::audio::footstep_stride, 0.01f));
  rw_config::install(std::move(config));
  EXPECT_FLOAT_EQ(stride(), 0.05f);
  config = rw_config::values::Config::defaults();
  ASSERT_TRUE(config.set(rw_config::keys::audio::footstep_stride, 0.06f));
  rw_config::install(std::move(config));
  EXPECT_FLOAT_EQ(stride(), 0.06f);
}

TEST(Work, FromCueIsTheExactInverse) {
  EXPECT_EQ(WorkCue::from_cue("work_build"), WorkCue(WorkCue::Build));
  EXPECT_EQ(WorkCue::from_cue("Work_Build"), std::nullopt);
  EXPECT_EQ(WorkCue::from_cue("work_build "), std::nullopt);
  EXPECT_EQ(WorkCue::from_cue("work_buil"), std::nullopt);
  EXPECT_EQ(WorkCue::from_cue(""), std::nullopt);
  for (std::size_t i = 0; i < WorkCue::kCount; ++i) {
    WorkCue cue(static_cast<WorkCue::Value>(i));
    if (cue == WorkCue::Fisherman) {
      EXPECT_EQ(cue.cue(), "");
      continue;
    }
    EXPECT_EQ(WorkCue::from_cue(cue.cue()), cue) << cue.debug();
  }
  EXPECT_EQ(WorkCue(WorkCue::Smith).cue(), "work_smithhammer");
  EXPECT_EQ(WorkCue(WorkCue::Cattle).debug(), "Cattle");
}

TEST(Ui, FromIdAndNames) {
  EXPECT_EQ(UiCue::from_id(1), UiCue{0});
  EXPECT_EQ(UiCue::from_id(2), UiCue{1});
  EXPECT_EQ(UiCue::from_id(278), UiCue{26});
  EXPECT_EQ(UiCue{26}.name(), "ui_runeboard_rune_take.wav");
  EXPECT_EQ(UiCue::from_id(277), UiCue{27});
  EXPECT_EQ(UiCue{27}.name(), "ui_runeboard_rune_drop.wav");
  EXPECT_EQ(UiCue::from_id(370), UiCue{105});
  EXPECT_EQ(UiCue{105}.event(), "kUiSoundobject_volcano_grumble");
  for (std::uint32_t id : {284u, 0u, 3u, 256u, 371u, 294u, 343u, 0xFFFFFFFFu}) {
    EXPECT_EQ(UiCue::from_id(id), std::nullopt) << id;
  }
  // The city ambience cues are not known here.
  for (std::uint32_t id = 358; id <= 365; ++id) EXPECT_EQ(UiCue::from_id(id), std::nullopt) << id;
  for (std::uint8_t v : {2, 19, 31, 38, 39, 41}) EXPECT_EQ(UiCue{v}.name(), "dummy_silence.wav") << int(v);
}

TEST(Ui, EveryNamedIdLeadsBackToItsCue) {
  std::set<std::string_view> events;
  std::size_t found = 0;
  for (std::uint32_t id = 0; id <= 400; ++id) {
    if (auto cue = UiCue::from_id(id)) {
      ++found;
      EXPECT_TRUE(events.insert(cue->event()).second) << cue->event();
      EXPECT_FALSE(cue->name().empty());
    }
  }
  // 106 cues, less the eight unnamed ones.
  EXPECT_EQ(found, 98u);
}

}  // namespace
