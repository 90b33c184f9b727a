#include "rw/face/convert.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "fixture.hpp"
#include "pending/face_analysis.hpp"
#include "rig_files.hpp"
#include "rw/assets/bor.hpp"
#include "rw/assets/bsi.hpp"
#include "rw/assets/msb.hpp"
#include "rw/core/fnv.hpp"
#include "rw/face/overrides.hpp"

namespace rw_face {
namespace {

namespace fs = std::filesystem;
using convert::Manifest;
using convert::Report;

std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_text(const fs::path& p, std::string_view text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

struct TempDir {
  fs::path path;
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "rw-face-convert-XXXXXX").string();
    path = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// A present test over the faces folder's files.
convert::PathTest present_in(const fs::path& faces) {
  return [faces](std::string_view rel) { return fs::exists(faces / std::string(rel)); };
}

const convert::PathTest kNothingTrusted = [](std::string_view) { return false; };

TEST(SpeechBank, PathRules) {
  using R = std::optional<std::pair<std::string_view, std::string>>;
  const std::pair<const char*, R> cases[] = {
      {"Sound\\Speech\\Male\\Hello.WAV", R{{"male", "hello"}}},
      {"sound/speech/female/x.mp3", R{{"female", "x"}}},
      {"sound/speech/abc.opus", R{{"npc", "abc"}}},
      {"sound/speech/.wav", R{{"npc", ""}}},
      {"sound/speech/child/abc.wav", std::nullopt},
      {"sound/speech/male/x/abc.wav", std::nullopt},
      {"sound/speech/abc.ogg", std::nullopt},
      {"sound/speech/", std::nullopt},
      {"sound/music/abc.wav", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(convert::speech_bank(path), expected) << path;
  EXPECT_EQ(convert::lip_relative("male", "hello"), "lipsync/male/hello.lip");
  EXPECT_EQ(convert::rig_tool(), "facerig/6.2");
  EXPECT_EQ(convert::override_path("/g/faces", "h"), fs::path("/g/faces/overrides/h.json"));
  EXPECT_EQ(convert::faces_dir("/g"), fs::path("/g/faces"));
}

TEST(SpeechStub, PlaceholderRule) {
  EXPECT_TRUE(census::is_unreferenced_speech_stub("sound/speech/s123.mp3"));
  EXPECT_TRUE(census::is_unreferenced_speech_stub("SOUND\\Speech\\S1.MP3"));
  for (const char* path : {"sound/speech/s.mp3", "sound/speech/s12.wav", "sound/speech/s1a.mp3",
                           "sound/speech/male/s1.mp3", "", "xsound/speech/s1.mp3"}) {
    EXPECT_FALSE(census::is_unreferenced_speech_stub(path)) << path;
  }
}

TEST(GamedataDir, OrderOfSources) {
  ::unsetenv("RUNEWARDEN_INSTALL");
  ::unsetenv("RUNEWARDEN_CORPUS");
  ::setenv("EMBERLANE_GAMEDATA", "/set/here", 1);
  EXPECT_EQ(convert::gamedata_dir(), fs::path("/set/here"));
  ::setenv("EMBERLANE_GAMEDATA", "", 1);
  ::setenv("LOCALAPPDATA", "/local", 1);
  EXPECT_EQ(convert::gamedata_dir(), fs::path("/local/Emberlane/gamedata"));
  ::unsetenv("LOCALAPPDATA");
  ::setenv("XDG_DATA_HOME", "/xdg", 1);
  EXPECT_EQ(convert::gamedata_dir(), fs::path("/xdg/emberlane/gamedata"));
  ::unsetenv("XDG_DATA_HOME");
  ::setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(convert::gamedata_dir(), fs::path("/home/someone/.local/share/emberlane/gamedata"));
}

TEST(Manifest, ReadsExactHashesAndKeepsTheLaterDuplicate) {
  const std::string text = R"({"entries": {
      "rig:a": {"source": "skinning/b20/a.msb", "source_hash": 18446744073709551615, "tool": "facerig/6.2",
                "output": "rigs/a.facerig", "date": 1700000000, "extra": [1]},
      "lip:npc/x": ["sound/speech/x.wav", 1, "lipsync/3", "", "placeholder", 2],
      "rig:a": {"source": "s", "source_hash": 9007199254740993, "tool": "t", "output": "", "note": "n", "date": 0}},
    "version": 1, "comment": "ignored"})";
  const Manifest m = Manifest::from_bytes(bytes_of(text));
  ASSERT_EQ(m.entries.size(), 2u);
  EXPECT_EQ(m.entries.at("rig:a").source_hash, 9007199254740993ull);
  EXPECT_EQ(m.entries.at("rig:a").note, "n");
  EXPECT_EQ(m.entries.at("lip:npc/x"), (convert::Entry{"sound/speech/x.wav", 1, "lipsync/3", "", "placeholder", 2}));
  EXPECT_EQ(Manifest::from_bytes(bytes_of(m.to_json())), m);
}

TEST(Manifest, AnythingButAVersionOneManifestReadsEmpty) {
  const char* texts[] = {
      R"({"version": 2, "entries": {"k": {"source": "s", "source_hash": 1, "tool": "t", "output": "", "date": 1}}})",
      "not json",
      "",
      R"({"version": 1})",
      R"({"version": 1, "entries": {"k": {"source": "s", "tool": "t", "output": "", "date": 1}}})",
      R"({"version": 1, "version": 1, "entries": {}})",
      R"({"version": 1, "entries": {"k": {"source": "s", "source_hash": -1, "tool": "t", "output": "", "date": 1}}})",
      R"([1])",
  };
  for (const char* t : texts) {
    const Manifest m = Manifest::from_bytes(bytes_of(t));
    EXPECT_EQ(m, Manifest{}) << t;
    EXPECT_EQ(m.version, 1u);
  }
}

TEST(Manifest, SavesPrettyThroughATemporaryFileAndOnlyWhenChanged) {
  TempDir dir;
  const fs::path faces = dir.path / "gamedata" / "faces";
  Manifest m;
  m.entries["rig:b"] = convert::Entry{"skinning/b20/b.msb", 18446744073709551615ull, "facerig/6.2", "", "helmet", 5};
  ASSERT_TRUE(m.save(faces));
  const std::string text = read_text(faces / "manifest.json");
  EXPECT_EQ(text,
            "{\n  \"version\": 1,\n  \"entries\": {\n    \"rig:b\": {\n      \"source\": \"skinning/b20/b.msb\",\n"
            "      \"source_hash\": 18446744073709551615,\n      \"tool\": \"facerig/6.2\",\n      \"output\": \"\",\n"
            "      \"note\": \"helmet\",\n      \"date\": 5\n    }\n  }\n}");
  EXPECT_FALSE(fs::exists(faces / "manifest.json.tmp"));
  const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(5);
  fs::last_write_time(faces / "manifest.json", old_time);
  ASSERT_TRUE(m.save(faces));
  EXPECT_EQ(fs::last_write_time(faces / "manifest.json"), old_time);
  m.entries["rig:b"].date = 6;
  ASSERT_TRUE(m.save(faces));
  EXPECT_NE(fs::last_write_time(faces / "manifest.json"), old_time);

  write_text(dir.path / "blocker", "x");
  auto failed = m.save(dir.path / "blocker" / "faces");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), rw_core::ErrorKind::Io);
  EXPECT_EQ(failed.error().context().at(0).rfind("create faces folder: ", 0), 0u);
}

TEST(Manifest, CurrencyOfAnEntry) {
  Manifest m;
  m.entries["rig:a"] = convert::Entry{"s", 7, "facerig/6.2", "", "helmet", 1};
  m.entries["rig:b"] = convert::Entry{"s", 7, "facerig/6.2", "rigs/b.facerig", "", 1};
  int asked = 0;
  const auto never = [&](std::string_view) {
    ++asked;
    return false;
  };
  EXPECT_TRUE(m.is_current_with("rig:a", 7, "facerig/6.2", never));
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(m.is_current_with("rig:a", 8, "facerig/6.2", never));
  EXPECT_FALSE(m.is_current_with("rig:a", 7, "facerig/6.3", never));
  EXPECT_FALSE(m.is_current_with("rig:b", 7, "facerig/6.2", never));
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(m.is_current_with("rig:b", 7, "facerig/6.2", [](std::string_view p) { return p == "rigs/b.facerig"; }));
  EXPECT_FALSE(m.is_current_with("rig:c", 7, "facerig/6.2", [](std::string_view) { return true; }));
}

// ---- rigs ----

struct RigRun : ::testing::Test {
  TempDir dir;
  fs::path faces = dir.path / "faces";
  Manifest manifest;
  std::vector<std::string> textures_asked;
  std::vector<bool> texture_seen;
  std::optional<NoRig> refusal;
  std::optional<std::string> classify_reason;
  std::optional<std::string> trust_reason;

  void SetUp() override {
    pending::FaceAnalysis fakes;
    fakes.extract = [](const rw_assets::MsbDocument&, const rw_assets::BsiDocument&, const rw_assets::BorDocument&) {
      HeadMesh mesh;
      mesh.texture = "Face_A";
      return mesh;
    };
    fakes.find_rig = [this](std::string_view head, std::uint64_t hash, const HeadMesh&,
                            const rw_image::DecodedImage* picture) -> std::variant<FaceRig, NoRig> {
      texture_seen.push_back(picture != nullptr);
      if (refusal) return *refusal;
      FaceRig rig = FaceRig::from_json(testing::rig_text()).value();
      rig.mesh = std::string(head);
      rig.source_hash = hash;
      return rig;
    };
    fakes.classify = [this](std::string_view) { return classify_reason; };
    fakes.trust = [this](const FaceRig&) { return trust_reason; };
    pending::replace_face_analysis(fakes);
  }
  void TearDown() override {
    pending::replace_face_analysis({});
    overrides::replace_built_in_text(std::nullopt);
  }

  convert::RigInput input(std::string head = "head_a", std::string_view msb_extra = "") {
    convert::RigInput in;
    in.head = std::move(head);
    in.msb = fixture::msb({});
    in.msb.insert(in.msb.end(), msb_extra.begin(), msb_extra.end());
    in.bsi = fixture::bsi(0, 0, {}, {});
    in.bor = bytes_of("[AnimData] { }");
    in.texture = [this](std::string_view name) -> std::optional<rw_image::DecodedImage> {
      textures_asked.emplace_back(name);
      return rw_image::DecodedImage{};
    };
    return in;
  }

  bool run(const convert::RigInput& in, Report& report, bool dry = false,
           const convert::PathTest& trusted = kNothingTrusted) {
    return convert::convert_rig_in(in, faces, present_in(faces), trusted, dry, manifest, report);
  }
};

TEST_F(RigRun, InputFixturesParse) {
  const auto in = input();
  ASSERT_TRUE(rw_assets::MsbDocument::parse(in.msb));
  ASSERT_TRUE(rw_assets::BsiDocument::parse(in.bsi));
  ASSERT_TRUE(rw_assets::BorDocument::parse(in.bor));
}

TEST_F(RigRun, WritesTheRigAndIsCurrentAfterwards) {
  Report report;
  const auto in = input();
  ASSERT_TRUE(run(in, report));
  EXPECT_TRUE(report.errors.empty()) << report.errors.at(0);
  EXPECT_EQ(report.written, 1u);
  EXPECT_TRUE(report.changed);
  EXPECT_EQ(textures_asked, std::vector<std::string>{"Face_A"});
  EXPECT_EQ(texture_seen, std::vector<bool>{true});
  const std::string text = read_text(faces / "rigs" / "head_a.facerig");
  auto rig = FaceRig::from_json(text);
  ASSERT_TRUE(rig);
  EXPECT_EQ(rig->mesh, "head_a");
  EXPECT_EQ(rig->source_hash, rw_core::fnv1a64(in.msb));
  const convert::Entry& e = manifest.entries.at("rig:head_a");
  EXPECT_EQ(e.source, "skinning/b20/head_a.msb");
  EXPECT_EQ(e.source_hash, rw_core::fnv1a64(in.msb) ^ rw_core::fnv1a64(bytes_of(Override{}.to_compact_json())));
  EXPECT_EQ(e.tool, "facerig/6.2");
  EXPECT_EQ(e.output, "rigs/head_a.facerig");
  EXPECT_EQ(e.note, "");
  EXPECT_GT(e.date, 1600000000u);

  Report again;
  EXPECT_FALSE(run(in, again));
  EXPECT_EQ(again.current, 1u);
  EXPECT_EQ(again.written, 0u);

  // An edited override changes the source hash and reconverts the head.
  write_text(convert::override_path(faces, "head_a"), R"({"tuning": {"wide": 2}})");
  Report edited;
  EXPECT_TRUE(run(in, edited));
  EXPECT_EQ(edited.written, 1u);
  EXPECT_EQ(FaceRig::from_json(read_text(faces / "rigs" / "head_a.facerig"))->tuning.wide, 2.0f);

  // The rig file gone: the entry's output is not present, so it is converted.
  fs::remove(faces / "rigs" / "head_a.facerig");
  Report missing;
  EXPECT_TRUE(run(in, missing));
  EXPECT_EQ(missing.written, 1u);
}

TEST_F(RigRun, DryRunCountsAndChangesNothing) {
  Report report;
  EXPECT_FALSE(run(input(), report, true));
  EXPECT_EQ(report.written, 1u);
  EXPECT_FALSE(report.changed);
  EXPECT_TRUE(manifest.entries.empty());
  EXPECT_FALSE(fs::exists(faces));
}

TEST_F(RigRun, TrustedOutputsWithoutAnEntryAreCurrent) {
  write_text(faces / "rigs" / "head_a.facerig", "kept");
  const auto trusted = [](std::string_view p) { return p == "rigs/head_a.facerig"; };
  Report report;
  EXPECT_FALSE(run(input(), report, false, trusted));
  EXPECT_EQ(report.current, 1u);
  EXPECT_TRUE(manifest.entries.empty());
  EXPECT_EQ(read_text(faces / "rigs" / "head_a.facerig"), "kept");

  manifest.entries["rig:head_a"] =
      convert::Entry{"skinning/b20/head_a.msb", 1, "facerig/6.2", "rigs/head_a.facerig", "", 1};
  Report other_hash;
  EXPECT_TRUE(run(input(), other_hash, false, trusted));
  EXPECT_EQ(other_hash.written, 1u);
  EXPECT_NE(read_text(faces / "rigs" / "head_a.facerig"), "kept");
}

TEST_F(RigRun, SkipsRemoveTheOldRigAndStayCurrent) {
  Report first;
  ASSERT_TRUE(run(input(), first));
  ASSERT_TRUE(fs::exists(faces / "rigs" / "head_a.facerig"));
  write_text(convert::override_path(faces, "head_a"), R"({"reject": true, "include": true})");
  Report rejected;
  EXPECT_TRUE(run(input(), rejected));
  EXPECT_FALSE(fs::exists(faces / "rigs" / "head_a.facerig"));
  EXPECT_EQ(rejected.skipped, 1u);
  EXPECT_EQ(rejected.reasons.at("rejected by override"), std::vector<std::string>{"head_a"});
  EXPECT_EQ(manifest.entries.at("rig:head_a").output, "");
  EXPECT_EQ(manifest.entries.at("rig:head_a").note, "rejected by override");
  Report next;
  EXPECT_FALSE(run(input(), next));
  EXPECT_EQ(next.current, 1u);
}

TEST_F(RigRun, SkipReasonsFromCoverageAndTheFinder) {
  classify_reason = "animal";
  Report classified;
  EXPECT_TRUE(run(input("wolf"), classified));
  EXPECT_EQ(classified.reasons.at("animal"), std::vector<std::string>{"wolf"});
  EXPECT_TRUE(texture_seen.empty());

  overrides::replace_built_in_text(R"({"wolf2": {"include": true, "reason": "has a face"}})");
  Report included;
  EXPECT_TRUE(run(input("wolf2"), included));
  EXPECT_EQ(included.written, 1u);
  classify_reason.reset();

  refusal = NoRig{NoRig::Kind::TooFewVertices, 12};
  Report refused;
  EXPECT_TRUE(run(input("head_b"), refused));
  EXPECT_EQ(refused.reasons.at("too few head vertices"), std::vector<std::string>{"head_b"});
  refusal = NoRig{NoRig::Kind::NoHead, 0};
  Report no_head;
  EXPECT_TRUE(run(input("head_c"), no_head));
  EXPECT_EQ(no_head.reasons.at("no head bone"), std::vector<std::string>{"head_c"});
  refusal.reset();

  trust_reason = "low landmark confidence";
  Report untrusted;
  EXPECT_TRUE(run(input("head_d"), untrusted));
  EXPECT_EQ(untrusted.reasons.at("low landmark confidence"), std::vector<std::string>{"head_d"});
  EXPECT_FALSE(fs::exists(faces / "rigs" / "head_d.facerig"));
}

TEST_F(RigRun, FailuresAreErrorLinesAndRecordNothing) {
  Report bad_override;
  write_text(convert::override_path(faces, "head_a"), R"({"landmarks": {"nose": {"confidence": 1}}})");
  EXPECT_FALSE(run(input(), bad_override));
  EXPECT_EQ(bad_override.errors,
            std::vector<std::string>{"head_a: rw error [schema]: face override: unknown landmark \"nose\""});

  write_text(convert::override_path(faces, "head_b"), "{");
  Report unreadable_override;
  EXPECT_FALSE(run(input("head_b"), unreadable_override));
  ASSERT_EQ(unreadable_override.errors.size(), 1u);
  EXPECT_EQ(unreadable_override.errors[0].rfind("head_b: rw error [parse]: face override: ", 0), 0u);

  auto broken = input("head_c");
  broken.bor = bytes_of("}");
  Report mesh;
  EXPECT_FALSE(run(broken, mesh));
  EXPECT_EQ(mesh.errors, std::vector<std::string>{"head_c: unreadable mesh"});

  write_text(faces / "rigs" / "head_d.facerig" / "blocker", "x");
  Report write;
  EXPECT_FALSE(run(input("head_d"), write));
  ASSERT_EQ(write.errors.size(), 1u);
  EXPECT_EQ(write.errors[0].rfind("head_d: rw error [io]: write ", 0), 0u);

  EXPECT_TRUE(manifest.entries.empty());
}

TEST_F(RigRun, HeadNamesThatLeaveTheFacesFolderAreRefused) {
  for (const std::string& head : std::vector<std::string>{"../escape", "a\\b", "..", "", std::string("a\0b", 3)}) {
    Report report;
    EXPECT_FALSE(run(input(head), report)) << head;
    EXPECT_EQ(report.errors, std::vector<std::string>{head + ": not a head name"});
  }
  EXPECT_FALSE(fs::exists(dir.path / "escape.facerig"));
  EXPECT_TRUE(manifest.entries.empty());
}

// ---- lip tracks ----

// A PCM16 WAV file: RIFF header, "fmt " and "data".
std::vector<std::uint8_t> wav(const std::vector<std::int16_t>& samples, std::uint16_t channels = 1) {
  fixture::Bytes b;
  const auto data = static_cast<std::uint32_t>(samples.size() * 2);
  b.text("RIFF").u32(36 + data).text("WAVE").text("fmt ").u32(16).u16(1).u16(channels).u32(16000);
  b.u32(16000u * 2 * channels).u16(static_cast<std::uint16_t>(2 * channels)).u16(16).text("data").u32(data);
  for (auto s : samples) b.u16(static_cast<std::uint16_t>(s));
  return b.v;
}

// The test's decoder: PCM16 WAV files with the canonical 44-byte header.
rw_core::Result<DecodedAudio> read_wav(std::span<const std::uint8_t> bytes) {
  const auto word = [&](std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
  };
  if (bytes.size() < 44 || std::string_view(reinterpret_cast<const char*>(bytes.data()), 4) != "RIFF") {
    return rw_core::Error(rw_core::ErrorKind::Unsupported, "not a wav file");
  }
  DecodedAudio a;
  a.channels = static_cast<std::uint16_t>(bytes[22] | bytes[23] << 8);
  a.sample_rate = word(24);
  const std::uint32_t size = std::min<std::uint32_t>(word(40), static_cast<std::uint32_t>(bytes.size() - 44));
  a.pcm.assign(bytes.begin() + 44, bytes.begin() + 44 + size);
  a.frames = a.channels == 0 ? 0 : size / (2u * a.channels);
  return a;
}

struct LipRun : ::testing::Test {
  TempDir dir;
  fs::path faces = dir.path / "faces";
  Manifest manifest;
  std::mutex mutex;
  std::map<std::string, std::thread::id> thread_of;  // by the clip's first sample
  std::map<std::uint64_t, std::optional<std::string>> text_of;
  std::atomic<int> analysed{0};
  std::int16_t throw_on = -1;

  void SetUp() override {
    pending::FaceAnalysis fakes;
    fakes.mono = [](const DecodedAudio& a) {
      Mono m;
      m.rate = a.sample_rate;
      for (std::size_t i = 0; i + 1 < a.pcm.size(); i += 2) {
        m.samples.push_back(static_cast<float>(static_cast<std::int16_t>(a.pcm[i] | a.pcm[i + 1] << 8)));
      }
      return m;
    };
    fakes.analyse = [this](const Mono& mono, std::uint64_t hash, const std::optional<std::string>& text) {
      ++analysed;
      const auto first = mono.samples.empty() ? -1 : static_cast<int>(mono.samples[0]);
      if (first == throw_on) throw std::runtime_error("boom");
      {
        const std::lock_guard lock(mutex);
        thread_of[std::to_string(first)] = std::this_thread::get_id();
        text_of[hash] = text;
      }
      lipsync::Analysis a;
      a.track.segments.push_back(track::Segment{0, 1, 2, track::Class::AA, 5});
      a.track.segments[0].start = static_cast<std::uint32_t>(first);
      return a;
    };
    fakes.encode = [](const LipTrack& t) -> rw_core::Result<std::vector<std::uint8_t>> {
      return bytes_of("LIP" + std::to_string(t.segments.at(0).start));
    };
    pending::replace_face_analysis(fakes);
  }
  void TearDown() override { pending::replace_face_analysis({}); }

  Report run(std::vector<std::pair<std::string, std::vector<std::uint8_t>>> clips, std::size_t threads = 4,
             bool dry = false, const convert::Decoder& decode = read_wav,
             const std::unordered_map<std::string, std::string>& texts = {}) {
    return convert::convert_lipsync_with_texts_in(std::move(clips), texts, faces, present_in(faces), kNothingTrusted,
                                                  dry, manifest, threads, decode);
  }

  // Clips numbered by their first sample.
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> clips(int n) {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> out;
    for (int i = 0; i < n; ++i)
      out.emplace_back("sound/speech/clip" + std::to_string(i) + ".wav", wav({std::int16_t(i), 5}));
    return out;
  }

  // How many clips each worker thread analysed, in clip order of first use.
  std::vector<int> chunk_sizes(int n) {
    std::vector<int> sizes;
    std::thread::id last;
    for (int i = 0; i < n; ++i) {
      const auto id = thread_of.at(std::to_string(i));
      if (sizes.empty() || id != last) sizes.push_back(0);
      ++sizes.back();
      last = id;
    }
    return sizes;
  }
};

TEST_F(LipRun, WritesTracksAndEntries) {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> in = {{"Sound\\Speech\\Male\\Hello.WAV", wav({7, 1})},
                                                                       {"sound/speech/abc.opus", wav({8})}};
  const auto hello_hash = rw_core::fnv1a64(in[0].second);
  const Report report = run(in, 4, false, read_wav, {{"hello", "Hello there."}});
  EXPECT_TRUE(report.errors.empty());
  EXPECT_EQ(report.written, 2u);
  EXPECT_TRUE(report.changed);
  EXPECT_EQ(read_text(faces / "lipsync" / "male" / "hello.lip"), "LIP7");
  EXPECT_EQ(read_text(faces / "lipsync" / "npc" / "abc.lip"), "LIP8");
  EXPECT_EQ(text_of.at(hello_hash), "Hello there.");
  const convert::Entry& e = manifest.entries.at("lip:male/hello");
  EXPECT_EQ(e.source, "Sound\\Speech\\Male\\Hello.WAV");
  EXPECT_EQ(e.source_hash, hello_hash);
  EXPECT_EQ(e.tool, "lipsync/3");
  EXPECT_EQ(e.output, "lipsync/male/hello.lip");

  const Report again = run(in);
  EXPECT_EQ(again.current, 2u);
  EXPECT_EQ(again.written, 0u);
  EXPECT_FALSE(again.changed);
}

TEST_F(LipRun, ChunksFollowTheThreadCount) {
  const std::pair<std::size_t, std::vector<int>> cases[] = {
      {2, {3, 2}}, {32, {1, 1, 1, 1, 1}}, {0, {5}}, {1, {5}}, {4, {2, 2, 1}}};
  for (const auto& [threads, sizes] : cases) {
    manifest = Manifest{};
    thread_of.clear();
    const Report report = run(clips(5), threads);
    EXPECT_EQ(report.written, 5u) << threads;
    // Distinct workers run distinct chunks, so the chunk sizes come from the thread changes.
    std::set<std::thread::id> ids;
    for (const auto& [clip, id] : thread_of) ids.insert(id);
    EXPECT_EQ(ids.size(), sizes.size()) << threads;
    EXPECT_EQ(chunk_sizes(5), sizes) << threads;
  }
}

TEST_F(LipRun, EmptyListAndDryRunStartNoWork) {
  const Report empty = run({});
  EXPECT_EQ(analysed, 0);
  EXPECT_TRUE(empty.errors.empty());
  EXPECT_EQ(empty.written + empty.current + empty.skipped, 0u);

  const Report dry = run(clips(3), 4, true);
  EXPECT_EQ(dry.written, 3u);
  EXPECT_EQ(analysed, 0);
  EXPECT_TRUE(manifest.entries.empty());
  EXPECT_FALSE(fs::exists(faces));
}

TEST_F(LipRun, FailuresPlaceholdersAndBadPaths) {
  const std::vector<std::uint8_t> junk = bytes_of("junk");
  const Report report = run({{"sound/music/theme.wav", wav({1})},
                             {"sound/speech/s123.mp3", junk},
                             {"sound/speech/s.mp3", junk},
                             {"sound/speech/s12.wav", junk}});
  EXPECT_EQ(report.errors, (std::vector<std::string>{"sound/music/theme.wav: not a speech clip path",
                                                     "sound/speech/s.mp3: rw error [unsupported]: not a wav file",
                                                     "sound/speech/s12.wav: rw error [unsupported]: not a wav file"}));
  EXPECT_EQ(report.skipped, 1u);
  EXPECT_EQ(report.notes, std::vector<std::string>{"sound/speech/s123.mp3: the original's own placeholder, not a "
                                                   "playable clip (rw error [unsupported]: not a wav file); skipped"});
  EXPECT_TRUE(manifest.entries.empty());
  EXPECT_FALSE(report.changed);

  const Report no_decoder = run(clips(1), 4, false, nullptr);
  EXPECT_EQ(no_decoder.errors, std::vector<std::string>{"sound/speech/clip0.wav: no audio decoder"});
}

TEST_F(LipRun, AWorkerThatFailsReportsItsClips) {
  throw_on = 3;
  const Report report = run(clips(5), 2);
  EXPECT_EQ(report.written, 3u);
  EXPECT_EQ(report.errors, (std::vector<std::string>{"sound/speech/clip3.wav: worker failed: boom",
                                                     "sound/speech/clip4.wav: worker failed: boom"}));
  EXPECT_TRUE(manifest.entries.contains("lip:npc/clip2"));
  EXPECT_FALSE(manifest.entries.contains("lip:npc/clip3"));
  EXPECT_FALSE(fs::exists(faces / "lipsync" / "npc" / "clip4.lip"));
}

TEST_F(LipRun, StandInEncoderRefusesSoNothingIsRecorded) {
  pending::replace_face_analysis({});
  const Report report = run(clips(1));
  EXPECT_EQ(report.errors, std::vector<std::string>{
                               "sound/speech/clip0.wav: rw error [unsupported]: lip track encoding is not built yet"});
  EXPECT_TRUE(manifest.entries.empty());
}

}  // namespace
}  // namespace rw_face
