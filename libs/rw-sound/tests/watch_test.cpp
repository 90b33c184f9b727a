// The device watch over a scripted backend and hand-made times: loss by
// silence or error, confirmation, the reopen schedule, the note limit and
// moving to a new default device.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>

#include "rw/sound/watch.hpp"

namespace {

using namespace rw_sound;
using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;
using Time = DeviceGuard::Clock::time_point;

// What the test tells one output to report.
struct Output {
  OutputReport report;
  bool failed = false;
  bool released = false;
};

class ScriptedHandle final : public OutputHandle {
 public:
  explicit ScriptedHandle(std::shared_ptr<Output> out) : out_(std::move(out)) {}
  ~ScriptedHandle() override { out_->released = true; }
  bool has_failed() const override { return out_->failed; }
  OutputReport report() const override { return out_->report; }

 private:
  std::shared_ptr<Output> out_;
};

OpenStream stream_on(const std::string& name, const std::shared_ptr<Output>& out) {
  return OpenStream{name, name + ", 48000 Hz, 2 ch, F32", std::make_unique<ScriptedHandle>(out), 48000};
}

struct BackendScript {
  std::optional<std::string> default_id;
  // Names of the devices the next opens find; none fails the open.
  std::deque<std::optional<std::string>> opens;
  std::vector<Time> open_times;
  std::vector<std::shared_ptr<Output>> opened;
  Time now;
};

class ScriptedBackend final : public OutputBackend {
 public:
  explicit ScriptedBackend(std::shared_ptr<BackendScript> s) : s_(std::move(s)) {}
  rw_core::Result<OpenStream> open(const SharedMixer&) override {
    s_->open_times.push_back(s_->now);
    std::optional<std::string> name;
    if (!s_->opens.empty()) {
      name = s_->opens.front();
      s_->opens.pop_front();
    }
    if (!name) return rw_core::Error(rw_core::ErrorKind::Io, "no default audio output device");
    s_->opened.push_back(std::make_shared<Output>());
    return stream_on(*name, s_->opened.back());
  }
  std::optional<std::string> default_id() override { return s_->default_id; }

 private:
  std::shared_ptr<BackendScript> s_;
};

class Watch : public testing::Test {
 protected:
  Watch()
      : guard(stream_on("Desk", first), std::make_unique<ScriptedBackend>(backend), nullptr, t0) {
    backend->default_id = "Desk";
  }

  // Steps the guard at t0 + `at`, the output having called back once more.
  void step(DeviceGuard::Clock::duration at, const std::shared_ptr<Output>& out, std::uint64_t frames) {
    out->report.callbacks += 1;
    out->report.frames = frames;
    tick(at);
  }
  void tick(DeviceGuard::Clock::duration at) {
    backend->now = t0 + at;
    guard.tick(t0 + at);
  }
  // Confirms the first stream at 1.2 s.
  void confirm() {
    step(1200ms, first, 28800);
    ASSERT_TRUE(guard.live());
    guard.notes.clear();
  }

  const Time t0 = Time{} + 1000s;
  std::shared_ptr<Output> first = std::make_shared<Output>();
  std::shared_ptr<BackendScript> backend = std::make_shared<BackendScript>();
  DeviceGuard guard;
};

TEST_F(Watch, AStreamIsConfirmedByHalfItsExpectedFrames) {
  step(1100ms, first, 48000);
  EXPECT_FALSE(guard.live());  // too early to tell
  step(1200ms, first, 28799);
  EXPECT_FALSE(guard.live());  // below half of 57,600
  step(1500ms, first, 36000);
  EXPECT_TRUE(guard.live());
  EXPECT_THAT(guard.notes, ElementsAre("sound: audio playing on Desk, 48000 Hz, 2 ch, F32 (36000 frames mixed in 1.5 s)"));
  EXPECT_FALSE(guard.gap);
}

TEST_F(Watch, SilenceOfMoreThan2500MsLosesTheOutput) {
  confirm();
  tick(3700ms);  // 2.5 s after the last callback: not yet
  EXPECT_TRUE(guard.stream());
  tick(3701ms);
  EXPECT_FALSE(guard.stream());
  EXPECT_FALSE(guard.live());
  EXPECT_TRUE(first->released);
  EXPECT_THAT(guard.notes,
              ElementsAre("sound: audio lost: the device asked for no samples for 2501 ms (1 callbacks so far) "
                          "(was Desk, 48000 Hz, 2 ch, F32); opening the default output again every 2-5 s until it "
                          "plays"));
}

TEST_F(Watch, AReportedErrorLosesTheOutputAtOnce) {
  step(100ms, first, 100);
  first->failed = true;
  first->report.error = "the audio device was removed";
  step(200ms, first, 200);
  EXPECT_FALSE(guard.stream());
  ASSERT_EQ(guard.notes.size(), 1u);
  EXPECT_THAT(guard.notes[0], HasSubstr("sound: audio lost: the device reported an error: the audio device was removed "
                                        "(was Desk, 48000 Hz, 2 ch, F32)"));
}

TEST_F(Watch, ReopeningComesAt2Then2_2_3_4_5_5SecondsAndNotesAreLimited) {
  confirm();
  tick(4000ms);  // lost: the last callback was at 1.2 s
  ASSERT_FALSE(guard.stream());
  for (auto at = 4000ms; at <= 100000ms; at += 100ms) tick(at);
  std::vector<long> gaps;
  Time last = t0 + 4000ms;
  for (Time t : backend->open_times) {
    gaps.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(t - last).count());
    last = t;
  }
  ASSERT_GE(gaps.size(), 8u);
  EXPECT_THAT(std::vector<long>(gaps.begin(), gaps.begin() + 8),
              ElementsAre(2000, 2000, 2000, 3000, 4000, 5000, 5000, 5000));
  EXPECT_EQ(guard.attempts(), backend->open_times.size());
  // The loss and five failed attempts pass; then one note per 30 s.
  ASSERT_GE(guard.notes.size(), 7u);
  EXPECT_EQ(guard.notes[1], "sound: audio still lost after 5 s (attempt 1): rw error [io]: no default audio output device");
  EXPECT_THAT(guard.notes[5], HasSubstr("(attempt 5)"));
  EXPECT_THAT(guard.notes[6], HasSubstr("(attempt 11)"));  // 30 s after attempt 5's note
  EXPECT_EQ(guard.notes.size(), 8u);
}

TEST_F(Watch, TheSameDeviceComesBack) {
  confirm();
  tick(4000ms);
  backend->opens = {"Desk"};
  tick(6000ms);
  ASSERT_TRUE(guard.stream());
  EXPECT_EQ(guard.notes.back(), "sound: opened the output again (attempt 1, 4.8 s silent): Desk, 48000 Hz, 2 ch, F32");
  auto again = backend->opened.back();
  step(7200ms, again, 57600);
  EXPECT_TRUE(guard.live());
  EXPECT_EQ(guard.gap, 6000u);  // since the last callback at 1.2 s
  EXPECT_EQ(guard.notes.back(), "sound: audio back on Desk, 48000 Hz, 2 ch, F32 after 6.0 s silent (57600 frames mixed)");
  EXPECT_EQ(guard.attempts(), 0u);
}

TEST_F(Watch, ANewDefaultDeviceIsFollowed) {
  confirm();
  backend->default_id = "DESK";  // only the letter case differs: no change
  step(2000ms, first, 48000);
  step(3300ms, first, 60000);
  EXPECT_TRUE(guard.stream());
  backend->default_id = "Headset";
  step(3400ms, first, 60000);  // polled at 3.3 s; the next poll comes at 5.3 s
  EXPECT_TRUE(guard.stream());
  step(5300ms, first, 90000);
  EXPECT_FALSE(guard.stream());
  EXPECT_TRUE(first->released);
  EXPECT_THAT(guard.notes, ElementsAre("sound: the default output device changed to Headset (was Desk, 48000 Hz, 2 "
                                       "ch, F32); opening it"));
  backend->opens = {"Headset"};
  tick(5300ms);  // at once
  ASSERT_TRUE(guard.stream());
  EXPECT_EQ(guard.stream()->name, "Headset");
  EXPECT_EQ(guard.notes.back(), "sound: now playing on the new default output: Headset, 48000 Hz, 2 ch, F32");
}

TEST_F(Watch, TheNoteLimit) {
  for (int i = 0; i < 6; ++i) guard.note(t0, "n");
  guard.note(t0 + 29s, "dropped");
  guard.note(t0 + 30s, "passes");
  guard.note(t0 + 59s, "dropped");
  guard.note(t0 + 60s, "passes");
  EXPECT_EQ(guard.notes.size(), 8u);
  EXPECT_EQ(guard.notes.back(), "passes");
}

}  // namespace
