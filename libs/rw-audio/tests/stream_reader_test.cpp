// The text reader of the music scripts and the rules that turn its calls into
// the music library.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "rw/audio/stream.hpp"

namespace {

using namespace rw_audio::stream;
using rw_core::ErrorKind;
using Strings = std::vector<std::string>;

Strings names_of(const std::vector<DeclCall>& calls) {
  Strings out;
  for (const auto& c : calls) out.push_back(c.name);
  return out;
}

Strings parsed_names(std::string_view text, bool addon1 = false, bool addon2 = false) {
  const auto calls = parse_calls(text, addon1, addon2);
  EXPECT_TRUE(calls.ok()) << text.substr(0, 200) << ": " << calls.error().display();
  return calls.ok() ? names_of(*calls) : Strings{"<error>"};
}

// The fields of the only call of `text`.
FieldMap fields_of(std::string_view text) {
  const auto calls = parse_calls(text, false, false);
  EXPECT_TRUE(calls.ok()) << text;
  EXPECT_EQ(calls.ok() ? calls->size() : 0u, 1u) << text;
  return calls.ok() && !calls->empty() ? calls->front().fields : FieldMap{};
}

StreamLibrary tracks_of(std::string_view text) {
  StreamLibrary library;
  const auto r = library.read_track_list(text, false, false);
  EXPECT_TRUE(r.ok()) << r.error().display();
  return library;
}

Value num(double x) { return Value{x}; }
Value txt(std::string s) { return Value{std::move(s)}; }

TEST(StreamReader, WhatEndsOrSkipsAStatement) {
  struct Case {
    std::string_view text;
    Strings calls;
  };
  const Case cases[] = {
      {"A{} B{}", {"A", "B"}},
      {"A{} ; B{}", {"A"}},  // a stray character ends the script
      {"A{}\nx.y = 1\nB{}", {"A"}},
      {"SndAddTrack({ Id = 1 }) B{}", {"B"}},
      {"SndAddTrack { Id = 1 }", {"SndAddTrack"}},
      {"function Setup()\n  A{ x = 1 }\nend\nB{}", {"A", "B"}},
      {"function () A{} end B{}", {"A", "B"}},
      {"A{}\nwhile Running do B{} end\nC{}", {"A"}},
      {"local volume = 5\nA{}", {"A"}},
      {"local t = { B{} }\nA{}", {"A"}},
      {"for i = 1, 3 do A{} end B{}", {}},
      {"print(\"a)\" , (1)) A{}", {"A"}},
      {"x = A {} B{}", {}},  // the assignment reads one value, A; then '{' ends it all
      {"return A{}", {}},
      {"A{} end B{}", {"A"}},
      {"Name Other A{}", {"A"}},
      {"--[[ X{} ]] A{} -- B{}\nC{} --[[ unterminated D{}", {"A", "C"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parsed_names(c.text), c.calls) << c.text;
}

TEST(StreamReader, IfChainsOnTheAddonFlags) {
  constexpr std::string_view chain =
      "if not SndAddonInstalled then A{} elseif SndAddon2Installed then B{} else C{} end D{}";
  EXPECT_EQ(parsed_names(chain, false, false), (Strings{"A", "D"}));
  EXPECT_EQ(parsed_names(chain, false, true), (Strings{"A", "D"}));
  EXPECT_EQ(parsed_names(chain, true, true), (Strings{"B", "D"}));
  EXPECT_EQ(parsed_names(chain, true, false), (Strings{"C", "D"}));

  struct Case {
    std::string_view text;
    bool addon1, addon2;
    Strings calls;
  };
  const Case cases[] = {
      {"if SndAddonInstalled then A{} end", true, false, {"A"}},
      {"if SndAddonInstalled then A{} end", false, true, {}},
      {"if SndAddon2Installed then A{} end", false, true, {"A"}},
      {"if Other then A{} else B{} end", true, true, {"B"}},
      {"if not Other then A{} end", false, false, {"A"}},
      // The first branch that holds wins; the rest are read and dropped.
      {"if SndAddonInstalled then A{} elseif SndAddon2Installed then B{} end C{}", true, true, {"A", "C"}},
      // Parentheses are not understood: the block starts at '(' and is empty.
      {"if (SndAddonInstalled) then A{} end", true, true, {}},
      {"if SndAddonInstalled then if SndAddon2Installed then A{} else B{} end C{} end", true, false, {"B", "C"}},
  };
  for (const auto& c : cases) EXPECT_EQ(parsed_names(c.text, c.addon1, c.addon2), c.calls) << c.text;
}

TEST(StreamReader, Values) {
  const FieldMap f = fields_of(R"(X{
    a = 1.5, b = -2, c = true, d = FALSE, e = Foo, f = "q\"x\ny", g = 'single',
    h = [[long]], i = ms(1, 30), k = 1.2.3, l = -, m = 5., n = "unused", n = 7,
    j = { 1, "two", n = 3, Inner{ k = 4 }, f(9) } })");
  EXPECT_EQ(f.at("a"), num(1.5));
  EXPECT_EQ(f.at("b"), num(-2));
  EXPECT_EQ(f.at("c"), num(1));
  EXPECT_EQ(f.at("d"), num(0));
  EXPECT_EQ(f.at("e"), Value{Name{"Foo"}});
  EXPECT_EQ(f.at("f"), txt("q\"xny"));  // a backslash takes the next byte as it stands
  EXPECT_EQ(f.at("g"), txt("single"));
  EXPECT_EQ(f.at("h"), txt(""));
  EXPECT_EQ(f.at("i"), (Value{Call{"ms", {num(1), num(30)}}}));
  EXPECT_EQ(f.count("k"), 0u);  // not a number: no value
  EXPECT_EQ(f.count("l"), 0u);
  EXPECT_EQ(f.at("m"), num(5));
  EXPECT_EQ(f.at("n"), num(7));  // a later field of the same name wins
  Table j;
  j.items = {num(1), txt("two"), Value{Call{"f", {num(9)}}}};
  j.fields.insert_or_assign("n", num(3));
  FieldMap inner;
  inner.insert_or_assign("k", num(4));
  j.decls.emplace_back("Inner", inner);
  EXPECT_EQ(f.at("j"), Value{j});
}

TEST(StreamReader, BracketKeysAndOddTables) {
  // The bracketed key goes; '=' and the blank after it are unreadable values.
  const auto spaced = fields_of("X{ T = {[1] = 5} }");
  ASSERT_NE(spaced.at("T").table(), nullptr);
  EXPECT_EQ(spaced.at("T").table()->items, std::vector<Value>{num(5)});
  const auto tight = fields_of("X{ T = {[1]=5} }");
  EXPECT_EQ(tight.at("T"), Value{Table{}});

  // An unterminated text runs to the end, and the reading stops there.
  EXPECT_EQ(fields_of("X{ a = \"abc").at("a"), txt("abc"));

  // Items, declarations and arguments keep their first 64.
  std::string text = "X{ t = {";
  for (int i = 0; i < 70; ++i) text += std::to_string(i) + ", D{}, ";
  text += "}, c = f(";
  for (int i = 0; i < 70; ++i) text += std::to_string(i) + ",";
  text += ") }";
  const auto f = fields_of(text);
  const Table* t = f.at("t").table();
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->items.size(), kMaxListItems);
  EXPECT_EQ(t->items.back(), num(63));
  EXPECT_EQ(t->decls.size(), kMaxListItems);
  const Call* c = f.at("c").call();
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->args.size(), kMaxListItems);
  EXPECT_EQ(c->args.back(), num(63));
}

TEST(StreamReader, Bounds) {
  std::string text = "A{}";
  text.resize(kMaxScriptBytes, ' ');
  EXPECT_EQ(parsed_names(text), Strings{"A"});
  text += ' ';
  auto r = parse_calls(text, false, false);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), ErrorKind::Limit);
  EXPECT_EQ(r.error().context(), Strings{"stream script: 4194305 bytes exceeds the 4194304 bound"});

  const auto nested = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "if SndAddonInstalled then ";
    s += "A{} ";
    for (int i = 0; i < n; ++i) s += "end ";
    return s;
  };
  EXPECT_EQ(parsed_names(nested(16), true, false), Strings{"A"});
  r = parse_calls(nested(17), true, false);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), ErrorKind::Limit);
  EXPECT_EQ(r.error().context(), Strings{"stream script: nesting over 16"});

  // "X{", n commas and "}" take n + 3 steps: the statement, a table pass per
  // comma, the closing brace and the statement after it.
  const auto commas = [](std::size_t n) { return "X{" + std::string(n, ',') + "}"; };
  EXPECT_EQ(parsed_names(commas(kMaxParseSteps - 3)), Strings{"X"});
  r = parse_calls(commas(kMaxParseSteps - 2), false, false);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), ErrorKind::Limit);
  EXPECT_EQ(r.error().context(), Strings{"stream script: over 2000000 parse steps"});

  // A value nested past the bound is no value and one character is passed
  // over, so runaway calls and groups end.
  std::string calls = "X{ a = ";
  for (int i = 0; i < 5000; ++i) calls += "f(";
  calls += std::string(5000, ')') + " } Y{}";
  EXPECT_EQ(parsed_names(calls), (Strings{"X", "Y"}));
  // A table nested past the bound is empty and takes nothing, so the table
  // around it keeps reading it until the step bound ends the reading: the
  // call's table is at depth 1, the value's tables at depths 3, 5, ...
  const auto tables = [](int n) { return "X{ a = " + std::string(n, '{') + std::string(n, '}') + " }"; };
  EXPECT_EQ(parsed_names(tables(7)), Strings{"X"});
  r = parse_calls(tables(8), false, false);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().context(), Strings{"stream script: over 2000000 parse steps"});
  // The same in an argument list: a call's arguments are one level below it.
  const auto in_call = [](int n) { return "X{ a = f(" + std::string(n, '{') + "g({}) }"; };
  EXPECT_EQ(parsed_names(in_call(5)), Strings{"X"});
  r = parse_calls(in_call(6), false, false);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().context(), Strings{"stream script: over 2000000 parse steps"});
}

TEST(StreamScriptValues, Milliseconds) {
  const auto ms_call = [](std::vector<Value> args) { return Value{Call{"ms", std::move(args)}}; };
  struct Case {
    Value value;
    std::optional<std::int64_t> ms;
  };
  const Case cases[] = {
      {num(1500.9), 1500},
      {num(-2.5), -2},
      {num(8.9e15), 8900000000000000},
      {num(9e15), std::nullopt},
      {num(std::nan("")), std::nullopt},
      {txt("5"), std::nullopt},
      {ms_call({num(2), num(5)}), 125000},
      {ms_call({num(1), num(30), num(250)}), 90250},
      {ms_call({num(1), txt("x"), num(7)}), 60007},
      {ms_call({txt("a")}), std::nullopt},
      {ms_call({}), std::nullopt},
      {Value{Call{"MS", {num(1)}}}, std::nullopt},
      {ms_call({num(8e15), num(8e15)}), std::numeric_limits<std::int64_t>::max()},
      {ms_call({num(-8e15)}), std::numeric_limits<std::int64_t>::min()},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.as_ms(), c.ms);
  EXPECT_EQ(ms(2, 5, 0), 125000);
  EXPECT_EQ(ms(std::numeric_limits<std::int64_t>::max(), 0, 0), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(ms(0, std::numeric_limits<std::int64_t>::min(), -1), std::numeric_limits<std::int64_t>::min());
}

TEST(StreamScriptValues, RecordedArguments) {
  const ScriptArg list = ScriptArg::of_list({ScriptArg::of_number(1), ScriptArg::of_text("a")});
  const ScriptArg fields = ScriptArg::of_fields({{"k", ScriptArg::of_number(1)}, {"k", ScriptArg::of_word("true")}});
  EXPECT_EQ(script_value(ScriptArg::of_number(2.5)), num(2.5));
  EXPECT_EQ(script_value(ScriptArg::of_text("x")), txt("x"));
  EXPECT_EQ(script_value(ScriptArg::of_word("false")), Value{Name{"false"}});
  Table items;
  items.items = {num(1), txt("a")};
  EXPECT_EQ(script_value(list), Value{items});
  Table named;
  named.fields.insert_or_assign("k", Value{Name{"true"}});
  EXPECT_EQ(script_value(fields), Value{named});
  EXPECT_EQ(script_fields({{"a", ScriptArg::of_number(1)}, {"a", list}}).at("a"), Value{items});
  EXPECT_EQ(static_cast<int>(ScriptArg::of_fields({}).kind), 4);
}

TEST(StreamLibraryRules, TypesAndTracks) {
  auto library = tracks_of(R"(
    SndAddTrack{ Id = 1, File = "early.mp3", Type = "Plain" }
    SndAddTrackType{ Name = "Plain", Interrupts = { "Fight", 5, "Night" }, Priority = 3, MindTheGap = 60000 }
    SndAddTrackType{ Name = "Wide", Priority = 3000000000, MindTheGap = ms(1) }
    SndAddTrackType{ Name = "Low", Priority = -2147483648, Interrupts = "Fight" }
    SndAddTrackType{ Name = 5 }
    SndAddTrackType{ }
    SndAddTrack{ Id = 1, File = "music/Plain.mp3", Type = "Plain" }
    SndAddTrack{ Id = 2, File = "half.mp3", Type = "Plain", Volume = 0.5 }
    SndAddTrack{ Id = 3, File = "neg.mp3", Type = "Plain", Volume = -1 }
    SndAddTrack{ Id = 4, File = "zero.mp3", Type = "Plain", Volume = 0 }
    SndAddTrack{ Id = 5, File = "huge.mp3", Type = "Plain", Volume = 1e300 }
    SndAddTrack{ Id = 6.9, File = "cut.mp3", Type = "Wide", Volume = "loud" }
    SndAddTrack{ Id = 4294967295, File = "top.mp3", Type = "Low" }
    SndAddTrack{ Id = 4294967296, File = "over.mp3", Type = "Low" }
    SndAddTrack{ Id = -1, File = "minus.mp3", Type = "Low" }
    SndAddTrack{ Id = 7, File = 7, Type = "Low" }
    SndAddTrack{ Id = 8, File = "untyped.mp3", Type = "None" }
    SndAddTrackType{ Name = "Plain", Priority = 9 }
  )");
  ASSERT_EQ(library.types().size(), 3u);
  const TrackType& plain = library.types().at("Plain");
  EXPECT_EQ(plain.priority, 9);  // the later declaration replaced the whole type
  EXPECT_TRUE(plain.interrupts.empty());
  EXPECT_EQ(plain.mind_the_gap_ms, std::nullopt);
  const TrackType& wide = library.types().at("Wide");
  EXPECT_EQ(wide.priority, 0);
  EXPECT_EQ(wide.mind_the_gap_ms, std::nullopt);
  EXPECT_EQ(library.types().at("Low").priority, std::numeric_limits<std::int32_t>::min());

  EXPECT_EQ(library.tracks_of_type("Plain"), (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(library.tracks_of_type("plain"), std::vector<std::uint32_t>{});
  EXPECT_EQ(library.tracks_of_type("Wide"), std::vector<std::uint32_t>{6});
  EXPECT_EQ(library.tracks_of_type("Low"), std::vector<std::uint32_t>{4294967295u});
  EXPECT_EQ(library.tracks().size(), 7u);
  ASSERT_NE(library.track(1), nullptr);
  EXPECT_EQ(*library.track(1), (Track{"music/Plain.mp3", "Plain", 1, 1.0f}));
  const std::pair<std::uint32_t, float> volumes[] = {{2, 0.5f}, {3, 1.0f}, {4, 0.0f}, {5, 1.0f}, {6, 1.0f}};
  for (const auto& [id, volume] : volumes) EXPECT_EQ(library.track(id)->volume, volume) << id;
  EXPECT_EQ(library.track(8), nullptr);

  // Interrupts keep the texts among the first items.
  library = tracks_of(R"(SndAddTrackType{ Name = "Fight", Interrupts = { "Plain", 5, "Night", {} } })");
  EXPECT_EQ(library.types().at("Fight").interrupts, (std::set<std::string, std::less<>>{"Night", "Plain"}));
}

TEST(StreamLibraryRules, MapsAndRegions) {
  const auto library = tracks_of(R"(
    SndAddTrackType{ Name = "Map" }
    SndAddTrack{ Id = 10, File = "open.mp3", Type = "Map" }
    SndAddTrack{ Id = 11, File = "plain.mp3", Type = "Map" }
    SndDefineMapPlain{ Map = " Map One ", OpenerId = 10, PlainId = 12, OpenerWaitForCutscene = true }
    SndDefineMapPlain{ Map = "Two", OpenerId = 10, PlainId = 11, OpenerWaitForCutscene = 0 }
    SndDefineMapPlain{ Map = 3, OpenerId = 10 }
    SndDefineLocationTrack{ Map = " Map One ", X = -5, Y = 7, Radius = 100, OpenerId = 20, LoopId = 21 }
    SndDefineLocationTrack{ Map = "map one", X = 0, Y = 0, Radius = 1, OpenerId = 22, LoopId = 23 }
    SndDefineLocationTrack{ Map = "Two", X = 2147483648, Y = 0, Radius = 1, OpenerId = 1, LoopId = 2 }
    SndDefineLocationTrack{ Map = "Two", X = 0, Y = 0, Radius = 1, OpenerId = -1, LoopId = 2 }
    SndDefineLocationTrack{ Map = "Two", X = 0, Y = 0, OpenerId = 1, LoopId = 2 }
  )");
  const MapPlain* one = library.plain_for("MAP ONE\t");
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(*one, (MapPlain{"map one", 10, std::nullopt, true}));
  ASSERT_NE(library.plain_for("two"), nullptr);
  EXPECT_EQ(*library.plain_for("two"), (MapPlain{"two", 10, 11, false}));
  EXPECT_EQ(library.plains().size(), 2u);

  ASSERT_EQ(library.regions().size(), 1u);
  EXPECT_EQ(library.regions().at("map one"),
            (std::vector<LocationTrack>{{" Map One ", -5, 7, 100, 20, 21}, {"map one", 0, 0, 1, 22, 23}}));
}

TEST(StreamLibraryRules, CollectionBounds) {
  StreamLibrary library;
  std::string text;
  for (int i = 0; i < 300; ++i) text += "SndAddTrackType{ Name = \"T" + std::to_string(i) + "\" }\n";
  text += "SndAddTrackType{ Name = \"T0\", Priority = 4 }\n";
  for (int i = 0; i < 4100; ++i) text += "SndAddTrack{ Id = " + std::to_string(i) + ", File = \"f\", Type = \"T1\" }\n";
  text += "SndAddTrack{ Id = 0, File = \"again\", Type = \"T1\" }\n";
  for (int i = 0; i < 8200; ++i) {
    text += "SndDefineLocationTrack{ Map = \"m\", X = 0, Y = 0, Radius = " + std::to_string(i) +
            ", OpenerId = 1, LoopId = 2 }\n";
  }
  ASSERT_TRUE(library.read_track_list(text, false, false).ok());
  EXPECT_EQ(library.types().size(), kMaxTypes);
  EXPECT_EQ(library.types().count("T255"), 1u);
  EXPECT_EQ(library.types().at("T0").priority, 0);  // a full map takes no replacement either
  EXPECT_EQ(library.tracks().size(), kMaxTracks);
  EXPECT_EQ(library.track(0)->file, "f");
  EXPECT_EQ(library.track(4096), nullptr);
  ASSERT_EQ(library.regions().at("m").size(), kMaxRegionsPerMap);
  EXPECT_EQ(library.regions().at("m").back().radius, 8191);

  std::string transitions;
  for (int i = 0; i < 9000; ++i) transitions += "SndAddTransition{ From = \"" + std::to_string(i) + "\" }\n";
  ASSERT_TRUE(library.read_transitions(transitions).ok());
  ASSERT_EQ(library.transitions().size(), kMaxTransitions);
  EXPECT_EQ(library.transitions().back().from, "8191");
  EXPECT_TRUE(library.add_transition_call({}));
  EXPECT_EQ(library.transitions().size(), kMaxTransitions);
}

TEST(StreamLibraryRules, ParseErrorsApplyNothing) {
  StreamLibrary library;
  ASSERT_TRUE(library.read_track_list("SndAddTrackType{ Name = \"Kept\" }", false, false).ok());
  std::string bad = "SndAddTrackType{ Name = \"Lost\" }\n";
  for (int i = 0; i < 17; ++i) bad += "if SndAddonInstalled then ";
  const auto r = library.read_track_list(bad, true, true);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().context(), Strings{"stream script: nesting over 16"});
  EXPECT_EQ(library.types().size(), 1u);
  EXPECT_FALSE(library.read_transitions("SndAddTransition{} " + bad).ok());
  EXPECT_TRUE(library.transitions().empty());

  // Transition texts see both add-ons installed; other calls are ignored.
  ASSERT_TRUE(library
                  .read_transitions("if SndAddon2Installed then SndAddTransition{ To = \"x\" } end "
                                    "SndAddTrackType{ Name = \"T\" }")
                  .ok());
  ASSERT_EQ(library.transitions().size(), 1u);
  EXPECT_EQ(library.transitions()[0].to, "x");
  EXPECT_EQ(library.types().size(), 1u);
}

TEST(StreamLibraryRules, Transitions) {
  StreamLibrary library;
  ASSERT_TRUE(library
                  .read_transitions(R"(
    SndAddTransition{ From = "a.mp3", To = "b.mp3", Interrupt = 1, Effects = {
      { Type = "FadeFrom", Start = 2000, Stop = ms(0, 4) },
      { Type = "StartTo", Start = ms(2, 5), Skip = { 1000, { 2000, 3000 }, { 4000 } } },
      { Type = "fadeto", Start = 1 },
      { Type = "FadeTo", Start = ms("a"), Volume = 0.25 },
      { Type = "SetVolumeTo", Volume = 1e300, Skip = "RaNdOm" },
      5,
      { Type = "StartTo", Start = 500, Skip = "fast" },
      { Type = "StartTo", Start = 600, Skip = ms(0, 1) },
      { Type = "StartTo", Start = 700, Skip = { { 1 }, {} } },
      { Type = "StartTo", Start = 800, Skip = { { 1, "x" }, 9 } },
    } }
    SndAddTransition{ Interrupt = true, From = 5 }
    SndAddTransition{}
  )")
                  .ok());
  ASSERT_EQ(library.transitions().size(), 3u);
  const Transition& t = library.transitions()[0];
  EXPECT_EQ(t.from, "a.mp3");
  EXPECT_EQ(t.to, "b.mp3");
  EXPECT_TRUE(t.interrupt);
  const std::vector<Effect> effects = {
      {Skip::none(), 2000, 4000, 1.0f, EffectKind::FadeFrom},
      {Skip::any_of({Skip::at(1000), Skip::range(2000, 3000)}), 125000, 125000, 1.0f, EffectKind::StartTo},
      {Skip::none(), 0, 0, 0.25f, EffectKind::FadeTo},
      {Skip::random(), 0, 0, 1.0f, EffectKind::SetVolumeTo},
      {Skip::none(), 500, 500, 1.0f, EffectKind::StartTo},
      {Skip::at(1000), 600, 600, 1.0f, EffectKind::StartTo},
      {Skip::none(), 700, 700, 1.0f, EffectKind::StartTo},
      {Skip::at(9), 800, 800, 1.0f, EffectKind::StartTo},
  };
  EXPECT_EQ(t.effects, effects);
  EXPECT_EQ(t.min_start_ms, 500);

  const Transition& bare = library.transitions()[1];
  EXPECT_TRUE(bare.interrupt);  // true reads as the number 1
  EXPECT_EQ(bare.from, std::nullopt);
  EXPECT_EQ(bare.min_start_ms, kNoStartMs);
  EXPECT_EQ(library.transitions()[2], Transition{});

  // A recorded truth value arrives as a word and does not set the flag.
  ASSERT_TRUE(
      library.add_transition_call({{"Interrupt", ScriptArg::of_word("true")}, {"To", ScriptArg::of_text("c")}}));
  EXPECT_FALSE(library.transitions().back().interrupt);
  EXPECT_EQ(library.transitions().back().to, "c");
}

TEST(StreamLibraryRules, RecordedCallsAndLoops) {
  StreamLibrary library;
  const auto text = [](std::string s) { return ScriptArg::of_text(std::move(s)); };
  EXPECT_TRUE(library.add_track_call("SndAddTrackType", {{"Name", text("Loop")}}));
  EXPECT_TRUE(library.add_track_call(
      "SndAddTrack", {{"Id", ScriptArg::of_number(1)}, {"File", text("Music\\Loop.MP3")}, {"Type", text("Loop")}}));
  EXPECT_TRUE(library.add_track_call(
      "SndAddTrack", {{"Id", ScriptArg::of_number(2)}, {"File", text("once.mp3")}, {"Type", text("Loop")}}));
  EXPECT_TRUE(library.add_track_call("SndDefineMapPlain", {{"Map", text("M")},
                                                           {"PlainId", ScriptArg::of_number(2)},
                                                           {"OpenerWaitForCutscene", ScriptArg::of_word("true")}}));
  EXPECT_FALSE(library.add_track_call("SndAddTransition", {{"From", text("x")}}));
  EXPECT_FALSE(library.add_track_call("sndaddtracktype", {{"Name", text("Other")}}));
  EXPECT_EQ(library.tracks().size(), 2u);
  EXPECT_EQ(library.types().size(), 1u);
  EXPECT_EQ(*library.plain_for("m"), (MapPlain{"m", std::nullopt, 2, false}));
  EXPECT_TRUE(library.transitions().empty());

  EXPECT_TRUE(library.add_transition_call({{"From", text("other/LOOP.mp3 ")}, {"To", text("loop.mp3")}}));
  EXPECT_TRUE(library.add_transition_call({{"From", text("once.mp3")}}));
  EXPECT_TRUE(library.is_loop(1));
  EXPECT_FALSE(library.is_loop(2));  // a transition needs both ends
  EXPECT_FALSE(library.is_loop(3));
  EXPECT_TRUE(library.is_file_loop(" x\\Loop.mp3"));
  EXPECT_FALSE(library.is_file_loop("loop.opus"));
}

}  // namespace
