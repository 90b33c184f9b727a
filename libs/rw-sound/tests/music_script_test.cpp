// The music library from the music scripts: text through the library's
// reader, precompiled chunks through the recording functions, and the
// recorded argument shapes.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "lua_chunks.hpp"
#include "rw/lua/value.hpp"
#include "rw/lua/vm.hpp"
#include "rw/sound/music_script.hpp"
#include "sound_fixture.hpp"

namespace {

using namespace rw_sound;
using rw_audio::stream::ScriptArg;
using rw_audio::stream::StreamLibrary;
using rw_lua::Table;
using rw_lua::Value;
using sound_test::ChunkBuilder;
using sound_test::LuaArg;

using Bytes = std::vector<std::uint8_t>;

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

LuaArg track(int id, const char* file, double volume = 1.0) {
  return LuaArg::table({{"Id", id}, {"File", file}, {"Type", "Plain"}, {"Volume", volume}});
}
LuaArg plain_type() { return LuaArg::table({{"Name", "Plain"}}); }

// Runs a chunk and returns the library with what standard error received.
std::pair<StreamLibrary, std::string> run(const Bytes& bytes, bool transitions, bool addon1 = false,
                                          bool addon2 = false) {
  StreamLibrary library;
  testing::internal::CaptureStderr();
  run_compiled(library, bytes, addon1, addon2, transitions);
  return {std::move(library), testing::internal::GetCapturedStderr()};
}

const char* kKept = " (the stream library keeps the calls it recorded)\n";

TEST(MusicScript, MsCountsMinutesSecondsAndMillisecondsSaturating) {
  // ms's result travels as a track's volume, which the library keeps.
  const auto [library, err] = run(text("SndAddTrackType{Name='Plain'}\n"
                                       "SndAddTrack{Id=1, File='a', Type='Plain', Volume=ms(1, 30)}\n"
                                       "SndAddTrack{Id=2, File='b', Type='Plain', Volume=ms()}\n"
                                       "SndAddTrack{Id=3, File='c', Type='Plain', Volume=ms(0, '2', 5.9)}\n"
                                       "SndAddTrack{Id=4, File='d', Type='Plain', Volume=ms(1e30)}\n"
                                       "SndAddTrack{Id=5, File='e', Type='Plain', Volume=ms({}, 1)}\n"),
                                  false);
  EXPECT_EQ(err, "");
  ASSERT_EQ(library.tracks().size(), 5u);
  EXPECT_EQ(library.track(1)->volume, 90000.0f);
  EXPECT_EQ(library.track(2)->volume, 0.0f);
  EXPECT_EQ(library.track(3)->volume, 2005.0f);
  EXPECT_EQ(library.track(4)->volume, static_cast<float>(std::numeric_limits<std::int64_t>::max()));
  EXPECT_EQ(library.track(5)->volume, 1000.0f);
}

TEST(MusicScript, AddonFlagsAreNumbers) {
  const auto [library, err] =
      run(text("SndAddTrackType{Name='Plain'}\n"
               "SndAddTrack{Id=1, File='a', Type='Plain', Volume=SndAddonInstalled + 10 * SndAddon2Installed}\n"
               "SndAddUiSample{Name='x'}\n"),
          false, true, false);
  EXPECT_EQ(err, "");
  ASSERT_NE(library.track(1), nullptr);
  EXPECT_EQ(library.track(1)->volume, 1.0f);
}

TEST(MusicScript, CompiledTrackScriptRecordsItsCalls) {
  ChunkBuilder chunk;
  chunk.call("SndAddTrackType", {plain_type()})
      .call("SndAddTrack", {track(7, "music/seven.mp3", 0.5)})
      .call("SndAddTrack", {track(8, "music/eight.mp3")})
      .call("SndDefineMapPlain", {LuaArg::table({{"Map", "map\\campaign\\one.map"}, {"PlainId", 8}})})
      .call("SndAddUiSample", {"ignored"});
  auto library = load_stream_library_bytes(chunk.bytes(), text(""), false, false);
  ASSERT_TRUE(library.ok()) << library.error().display();
  ASSERT_EQ(library->tracks().size(), 2u);
  EXPECT_EQ(library->track(7)->file, "music/seven.mp3");
  EXPECT_EQ(library->track(7)->volume, 0.5f);
  EXPECT_EQ(library->track(8)->type_name, "Plain");
  ASSERT_NE(library->plain_for("map\\campaign\\one.map"), nullptr);
  EXPECT_EQ(library->plain_for("map\\campaign\\one.map")->plain, 8u);
}

TEST(MusicScript, AFailingChunkKeepsWhatItRecorded) {
  ChunkBuilder chunk;
  chunk.call("SndAddTrackType", {plain_type()})
      .call("SndAddTrack", {track(1, "one")})
      .fail()
      .call("SndAddTrack", {track(2, "two")});
  testing::internal::CaptureStderr();
  auto library = load_stream_library_bytes(chunk.bytes(), text(""), false, false);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(library.ok());
  EXPECT_NE(library->track(1), nullptr);
  EXPECT_EQ(library->track(2), nullptr);
  EXPECT_TRUE(err.starts_with("sound: script/sndtracks.lua: ")) << err;
  EXPECT_TRUE(err.ends_with(kKept)) << err;
}

TEST(MusicScript, AnEndlessChunkEndsByItsBudget) {
  ChunkBuilder chunk;
  chunk.call("SndAddTrackType", {plain_type()}).call("SndAddTrack", {track(1, "one")}).loop_forever();
  const auto [library, err] = run(chunk.bytes(), false);
  EXPECT_NE(library.track(1), nullptr);
  EXPECT_TRUE(err.starts_with("sound: script/sndtracks.lua: ")) << err;
  EXPECT_TRUE(err.ends_with(kKept)) << err;
}

TEST(MusicScript, EachScriptSeesOnlyItsOwnFunctions) {
  const LuaArg transition = LuaArg::table({{"From", "a.mp3"}, {"To", "b.mp3"}});
  {
    ChunkBuilder chunk;
    chunk.call("SndAddTransition", {transition});
    const auto [library, err] = run(chunk.bytes(), false);
    EXPECT_TRUE(library.transitions().empty());
    EXPECT_TRUE(err.starts_with("sound: script/sndtracks.lua: ")) << err;
  }
  {
    ChunkBuilder chunk;
    chunk.call("SndAddTransition", {transition}).call("SndAddTrackType", {plain_type()});
    const auto [library, err] = run(chunk.bytes(), true);
    ASSERT_EQ(library.transitions().size(), 1u);
    EXPECT_EQ(library.transitions()[0].from, "a.mp3");
    EXPECT_TRUE(library.types().empty());
    EXPECT_TRUE(err.starts_with("sound: script/sndtracktransitions.lua: ")) << err;
  }
}

TEST(MusicScript, CompiledTablesKeepTheirShapes) {
  // Effects given under the keys 2 and 1 arrive as a list in key order; the
  // numbered entry beside the named fields is dropped.
  ChunkBuilder chunk;
  chunk.call("SndAddTransition",
             {LuaArg::table({{"From", "a.mp3"},
                             {1, "dropped"},
                             {"To", "b.mp3"},
                             {"Interrupt", 1},
                             {"Effects", LuaArg::table({{2, LuaArg::table({{"Type", "FadeTo"}, {"Start", 5}})},
                                                        {1, LuaArg::table({{"Type", "StartTo"}, {"Start", 7}})}})}})});
  const auto [library, err] = run(chunk.bytes(), true);
  EXPECT_EQ(err, "");
  ASSERT_EQ(library.transitions().size(), 1u);
  const auto& t = library.transitions()[0];
  EXPECT_TRUE(t.interrupt);
  EXPECT_EQ(t.to, "b.mp3");
  ASSERT_EQ(t.effects.size(), 2u);
  EXPECT_EQ(t.effects[0].kind, rw_audio::stream::EffectKind::StartTo);
  EXPECT_EQ(t.effects[0].start_ms, 7);
  EXPECT_EQ(t.effects[1].kind, rw_audio::stream::EffectKind::FadeTo);
  EXPECT_EQ(t.min_start_ms, 7);
}

TEST(MusicScript, RunningAddsToTheLibraryItIsGiven) {
  auto library = load_stream_library_bytes(text("SndAddTrackType{Name='Plain'}"), text(""), false, false);
  ASSERT_TRUE(library.ok());
  ChunkBuilder chunk;
  chunk.call("SndAddTrack", {track(3, "three")});
  run_compiled(*library, chunk.bytes(), false, false, false);
  EXPECT_NE(library->track(3), nullptr);
  EXPECT_EQ(library->types().size(), 1u);
}

TEST(MusicScript, ShortOrPlainBytesAreText) {
  EXPECT_FALSE(is_precompiled(Bytes{0x1B, 'L', 'u'}));
  EXPECT_TRUE(is_precompiled(Bytes{0x1B, 'L', 'u', 'a'}));
  testing::internal::CaptureStderr();
  auto short_script = load_stream_library_bytes(Bytes{0x1B, 'L', 'u'}, text(""), false, false);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(short_script.ok());
  EXPECT_TRUE(short_script->tracks().empty());

  auto texts = load_stream_library_bytes(text("SndAddTrackType{Name='Plain'} SndAddTrack{Id=4, File='x', Type='Plain'}"),
                                         text("SndAddTransition{From='x', To='x'}"), false, false);
  ASSERT_TRUE(texts.ok());
  EXPECT_NE(texts->track(4), nullptr);
  EXPECT_EQ(texts->transitions().size(), 1u);
}

TEST(MusicScript, LoadsBothFilesFromTheGameData) {
  sound_test::GameFolder game;
  EXPECT_FALSE(load_stream_library(*game.mount(), false, false).ok());
  game.file("script/sndtracks.lua", text("SndAddTrackType{Name='Plain'} SndAddTrack{Id=4, File='x', Type='Plain'}"));
  const auto missing = load_stream_library(*game.mount(), false, false);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), game.mount()->read_virtual("script/sndtracktransitions.lua").error());
  ChunkBuilder chunk;
  chunk.call("SndAddTransition", {LuaArg::table({{"From", "x"}, {"To", "x"}})});
  game.file("script/sndtracktransitions.lua", chunk.bytes());
  auto library = load_stream_library(*game.mount(), false, false);
  ASSERT_TRUE(library.ok()) << library.error().display();
  EXPECT_NE(library->track(4), nullptr);
  EXPECT_TRUE(library->is_loop(4));
}

// ---- recorded values ----

Value table_of(std::vector<std::pair<Value, Value>> pairs) {
  auto t = Table::shared();
  for (auto& [k, v] : pairs) EXPECT_TRUE(t->raw_set(k, v).ok());
  return Value(t);
}

TEST(RecordedArgs, ScalarsByKind) {
  EXPECT_EQ(recorded_arg(Value::number(2.5)), ScriptArg::of_number(2.5));
  EXPECT_EQ(recorded_arg(Value::integer(-4)), ScriptArg::of_number(-4.0));
  EXPECT_EQ(recorded_arg(Value::boolean(true)), ScriptArg::of_word("true"));
  EXPECT_EQ(recorded_arg(Value::boolean(false)), ScriptArg::of_word("false"));
  // String bytes are Latin-1 characters.
  EXPECT_EQ(recorded_arg(Value::str("caf\xE9")), ScriptArg::of_text("caf\xC3\xA9"));
  EXPECT_EQ(recorded_arg(Value()), std::nullopt);
  EXPECT_EQ(recorded_arg(Value(rw_lua::value::make_rc<RecordedNative>("f", nullptr))), std::nullopt);
}

TEST(RecordedArgs, TablesBecomeFieldsOrLists) {
  // Numbered keys only: a list in key order, values without an argument skipped.
  const Value list = table_of({{Value::number(3), Value::str("c")},
                               {Value::number(1), Value::str("a")},
                               {Value::number(2), Value::str("b")},
                               {Value::number(4), Value(rw_lua::value::make_rc<RecordedNative>("f", nullptr))}});
  EXPECT_EQ(recorded_arg(list),
            ScriptArg::of_list({ScriptArg::of_text("a"), ScriptArg::of_text("b"), ScriptArg::of_text("c")}));
  // A string key makes the table named fields; the numbered entries are dropped.
  const Value mixed = table_of({{Value::number(1), Value::number(10)},
                                {Value::str("Name"), Value::boolean(true)},
                                {Value::number(2), Value::number(20)}});
  EXPECT_EQ(recorded_arg(mixed), ScriptArg::of_fields({{"Name", ScriptArg::of_word("true")}}));
  EXPECT_EQ(recorded_arg(table_of({})), ScriptArg::of_list({}));
}

TEST(RecordedArgs, CallFieldsAreTheFirstTablesNamedPairs) {
  const Value call = table_of({{Value::str("File"), Value::str("x.mp3")},
                               {Value::number(1), Value::str("positional")},
                               {Value::str("Id"), Value::number(3)},
                               {Value::str("Nothing"), Value::boolean(false)}});
  const std::vector<Value> args{call, Value::str("second")};
  EXPECT_EQ(recorded_fields(args), (rw_audio::stream::ScriptFields{{"File", ScriptArg::of_text("x.mp3")},
                                                                   {"Id", ScriptArg::of_number(3)},
                                                                   {"Nothing", ScriptArg::of_word("false")}}));
  const std::vector<Value> not_table{Value::str("File")};
  EXPECT_TRUE(recorded_fields(not_table).empty());
  EXPECT_TRUE(recorded_fields({}).empty());
}

TEST(RecordedArgs, SelfReferencesEndAtTheDepthBound) {
  auto t = Table::shared();
  ASSERT_TRUE(t->raw_set(Value::str("self"), Value(t)).ok());
  ASSERT_TRUE(t->raw_set(Value::str("again"), Value(t)).ok());
  ASSERT_TRUE(t->raw_set(Value::str("n"), Value::number(1)).ok());
  const auto arg = recorded_arg(Value(t));
  ASSERT_TRUE(arg.has_value());
  unsigned depth = 0;
  for (const ScriptArg* a = &*arg; a; ++depth) {
    const ScriptArg* next = nullptr;
    for (const auto& [k, v] : a->fields)
      if (k == "self") next = &v;
    a = next;
  }
  EXPECT_LE(depth, 17u);
  (void)t->raw_set(Value::str("self"), Value());
  (void)t->raw_set(Value::str("again"), Value());
}

TEST(RecordedArgs, NativesDescribeThemselvesByName) {
  EXPECT_EQ(RecordedNative("SndAddTrack", nullptr).describe(), "function `SndAddTrack'");
}

}  // namespace
