#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "rw/config/parse.hpp"
#include "rw/config/resolve.hpp"
#include "rw/config/schema.hpp"

using namespace rw_config;
namespace k = rw_config::keys;

namespace {
parse::Parsed parse_text(std::string_view text) { return parse::parse_layer_in(text, k::schema()); }
}  // namespace

TEST(TuningSchema, CountsAndDefaults) {
  ASSERT_EQ(k::schema().size(), 14u);
  std::size_t keys = 0, rules = 0;
  std::set<std::string> paths;
  for (std::size_t s = 0; s < k::schema().size(); ++s) {
    for (const k::Key* key : k::schema()[s]) {
      ++keys;
      rules += key->rule;
      EXPECT_EQ(static_cast<std::size_t>(key->section), s);
      EXPECT_EQ(key->kind, key->default_value.kind);
      EXPECT_TRUE(paths.insert(key->path()).second) << key->path();
      // Every default passes its own range.
      EXPECT_TRUE(values::Config().set(*key, values::value_of_default(key->default_value))) << key->path();
    }
  }
  EXPECT_EQ(keys, 110u);
  EXPECT_EQ(rules, 28u);
  EXPECT_EQ(k::section_title(k::Section::Net), "the LAN session's port, discovery, name and sync-check cadence");
  EXPECT_EQ(k::parse_section(" RTS "), k::Section::Rts);
  EXPECT_EQ(values::Config::defaults().entries().size(), 110u);
  EXPECT_EQ(values::Config::defaults().entries().begin()->first.second, "auto_north_max_rate");
}

TEST(TuningParse, AcceptedLines) {
  auto p = parse_text(
      "\xEF\xBB\xBF# only a comment\n"
      "camera.ease_seconds = 0.5 # comment\n"
      "net.name = \"a # b ; c\"\n"
      "CAMERA . Ease_Seconds = 1\n"
      "camera.zoom_distance = 15, 30, 45, 60\n"
      "sim.ai_period = +7\n"
      "net.upnp = Yes\n"
      "net.discovery = off\r\n"
      "camera.far = 1e3\n"
      "net.stun_servers = \"\n"
      "camera.near = .5");
  ASSERT_EQ(p.settings.size(), 10u);
  EXPECT_EQ(std::get<float>(p.settings[0].value), 0.5f);
  EXPECT_EQ(std::get<std::string>(p.settings[1].value), "a # b ; c");
  EXPECT_EQ(std::get<float>(p.settings[2].value), 1.0f);
  EXPECT_EQ(p.settings[2].line, 4u);
  EXPECT_EQ(std::get<std::vector<float>>(p.settings[3].value), (std::vector<float>{15, 30, 45, 60}));
  EXPECT_EQ(std::get<std::int64_t>(p.settings[4].value), 7);
  EXPECT_EQ(std::get<bool>(p.settings[5].value), true);
  EXPECT_EQ(std::get<bool>(p.settings[6].value), false);
  EXPECT_EQ(std::get<float>(p.settings[7].value), 1000.0f);
  EXPECT_EQ(std::get<std::string>(p.settings[8].value), "\"");
  EXPECT_EQ(std::get<float>(p.settings[9].value), 0.5f);
  ASSERT_EQ(p.problems.size(), 1u);  // the repeated camera.ease_seconds
  EXPECT_EQ(p.problems[0], (parse::Problem{"\"camera.ease_seconds\" is already given on line 2; this value wins", 4}));

  auto unquoted = parse_text("net.name = abc # rest");
  EXPECT_EQ(std::get<std::string>(unquoted.settings.at(0).value), "abc");
  EXPECT_TRUE(parse_text("\xEF\xBB\xBF\n   \n; x\n# y").settings.empty());
  EXPECT_TRUE(parse_text("\xEF\xBB\xBF\n   \n; x\n# y").problems.empty());
}

TEST(TuningParse, ProblemLines) {
  struct Case {
    const char* line;
    const char* message;
  };
  const Case cases[] = {
      {"just words", "\"just words\" is not `section.key = value`"},
      {"ease_seconds = 1", "\"ease_seconds\" has no section; write it as `section.key`, for example `camera.ease_seconds`"},
      {"cam .ease_seconds = 1",
       "unknown section \"cam \"; the sections are camera, input, audio, weather, effects, render, combat, loot, "
       "campaign, fog, rts, sim, light, net"},
      {"Camera.Easy = 1", "unknown key \"camera.easy\"; see docs/CONFIG-REFERENCE.md"},
      {"camera.zoom_distance = 10, 20, 30", "\"camera.zoom_distance\": expects 4 comma-separated numbers, got 3"},
      {"camera.scroll_speeds = 1,,2", "\"camera.scroll_speeds\": \"\" is not a number"},
      {"camera.scroll_speeds = 1, inf", "\"camera.scroll_speeds\": \"inf\" is not a finite number"},
      {"camera.far = inf", "\"camera.far\": \"inf\" is not a finite number"},
      {"camera.far = -Infinity", "\"camera.far\": \"-Infinity\" is not a finite number"},
      {"camera.far = 1e39", "\"camera.far\": \"1e39\" is not a finite number"},
      {"camera.far = 0x10", "\"camera.far\": \"0x10\" is not a number"},
      {"camera.far = 1e", "\"camera.far\": \"1e\" is not a number"},
      {"sim.ai_period = 1.5", "\"sim.ai_period\": \"1.5\" is not a whole number"},
      {"sim.ai_period = 9223372036854775808", "\"sim.ai_period\": \"9223372036854775808\" is not a whole number"},
      {"net.upnp = maybe", "\"net.upnp\": \"maybe\" is not true/false (or on/off, 1/0)"},
      {"net.name = \"\"", "\"net.name\": empty text"},
      {"net.name =", "\"net.name\": empty text"},
      // Values the code that reads them cannot take.
      {"combat.missile_flight_denominator = 0", "\"combat.missile_flight_denominator\": \"0\" is below the least value 1"},
      {"sim.sight_stride = -3", "\"sim.sight_stride\": \"-3\" is below the least value 1"},
      {"net.sync_check_steps = 12", "\"net.sync_check_steps\": \"12\" is not a power of two"},
      {"camera.default_zoom_step = 4", "\"camera.default_zoom_step\": \"4\" is above the greatest value 3"},
      {"net.port = 70000", "\"net.port\": \"70000\" is above the greatest value 65535"},
      {"weather.wet_tick = 0", "\"weather.wet_tick\": \"0\" must be above 0"},
  };
  for (const auto& c : cases) {
    auto p = parse_text(std::string("\n") + c.line);
    EXPECT_TRUE(p.settings.empty()) << c.line;
    ASSERT_EQ(p.problems.size(), 1u) << c.line;
    EXPECT_EQ(p.problems[0].message, c.message);
    EXPECT_EQ(p.problems[0].line, 2u);
  }
  auto repeated = parse_text("\n\nfog.decay_period_ticks = 1\n\n\n\nfog.decay_period_ticks = 2\n\nfog.decay_period_ticks = 3");
  ASSERT_EQ(repeated.problems.size(), 2u);
  EXPECT_EQ(repeated.problems[1], (parse::Problem{"\"fog.decay_period_ticks\" is already given on line 3; this value wins", 9}));
  EXPECT_EQ(repeated.settings.size(), 3u);
}

TEST(TuningResolve, RulesAndLayerOrder) {
  using resolve::Layer;
  auto r = resolve::resolve({
      Layer::of_mod("alpha", "/mods/alpha", "light.sun_gain = 3\ncombat.talk_reach = 5\n"),
      Layer::of_mod("beta", "/mods/beta.elpak", "light.sun_gain = 4\nsim.sight_stride = 0\n"),
      Layer::of_user("/home/u/tuning.conf", "\n\ncombat.talk_reach = 9\nlight.moon_gain = 6\n"),
  });
  EXPECT_EQ(r.config.integer(k::combat::talk_reach), 5);
  EXPECT_EQ(std::get<float>(*r.config.find(k::light::sun_gain)), 4.0f);
  EXPECT_EQ(std::get<float>(*r.config.find(k::light::moon_gain)), 6.0f);
  EXPECT_EQ(r.config.integer(k::sim::sight_stride), 16);
  ASSERT_EQ(r.diagnostics.size(), 2u);
  EXPECT_EQ(r.diagnostics[0].render(),
            "mod \"beta\" (/mods/beta.elpak):2: \"sim.sight_stride\": \"0\" is below the least value 1");
  EXPECT_EQ(r.diagnostics[1].render(),
            "/home/u/tuning.conf:3: \"combat.talk_reach\" is a game rule; only a mod may set it (ignored)");
  ASSERT_EQ(r.applied.size(), 4u);
  EXPECT_EQ(r.applied[1].mod, std::optional<std::string>("alpha"));
  EXPECT_EQ((resolve::Diagnostic{"x", "y", 0}.render()), "x: y");

  values::Config c;
  EXPECT_FALSE(c.set(k::camera::zoom_distance, std::vector<float>{1, 2}));
  EXPECT_FALSE(c.set(k::camera::ease_seconds, std::int64_t{1}));
  EXPECT_EQ(c.f32_list(k::camera::scroll_speeds), (std::vector<float>{0.5f, 1.5f}));
  EXPECT_EQ(c.integer(k::camera::ease_seconds), 0);
}

TEST(TuningResolve, ModLayersLeaveOutBadFiles) {
  const std::vector<ModTuningFile> files = {
      {"a", "/m/a", std::string("light.bounce = 0.5\n")},
      {"b", "/m/b", std::monostate{}},
      {"c", "/m/c", std::string(300'000, '#')},
      {"d", "/m/d", std::string("net.name = \xff\n")},
      {"e", "/m/e.elpak", ModTuningFile::Failed{"package is damaged"}},
  };
  auto t = mod_layers(files);
  EXPECT_EQ(t.mod_ids(), std::vector<std::string>{"a"});
  EXPECT_EQ(t.problems, (std::vector<std::string>{
                            "mod \"c\": tuning.conf is larger than 262144 bytes (ignored)",
                            "mod \"d\": tuning.conf is not UTF-8 (ignored)",
                            "mod \"e\": package is damaged (ignored)",
                        }));
}

TEST(TuningLookup, DefaultsThenInstalledValues) {
  EXPECT_EQ(f32(k::camera::ease_seconds), 0.3f);
  EXPECT_EQ(integer(k::sim::ai_period), 10);
  EXPECT_EQ(text(k::net::name), "player");
  EXPECT_EQ(f32_list(k::camera::zoom_pitch_degrees), (std::vector<float>{-27, -39, -42, -70}));
  EXPECT_EQ(boolean(k::net::upnp), true);
  EXPECT_EQ(f32(k::net::name), 0.0f);  // wrong kind: the zero answer

  auto r = resolve::resolve({resolve::Layer::of_mod("m", "/m",
                                                    "combat.engaged_aggro = -1\nrts.slot_timer = -5\n"
                                                    "camera.ease_seconds = 2\n")});
  auto held = install(r.config);
  EXPECT_EQ(active(), held);
  EXPECT_EQ(f32(k::camera::ease_seconds), 2.0f);
  EXPECT_EQ(u32(k::combat::engaged_aggro), 0u);
  EXPECT_EQ(usize(k::rts::slot_timer), 0u);
  EXPECT_EQ(u32(k::combat::provoked_aggro), 12000u);
  install(values::Config::defaults());
  EXPECT_EQ(f32(k::camera::ease_seconds), 0.3f);
  EXPECT_EQ(std::get<float>(*held->find(k::camera::ease_seconds)), 2.0f);  // an older reference stays valid
}

TEST(TuningLookup, RenderF32AndUserPath) {
  struct Case {
    float v;
    const char* text;
  };
  const Case cases[] = {{2.0f, "2"}, {0.3f, "0.3"}, {30000.0f, "30000"}, {1.25f, "1.25"}, {-0.015f, "-0.015"},
                        {1e-7f, "0.0000001"}, {std::numeric_limits<float>::infinity(), "0"},
                        {std::numeric_limits<float>::quiet_NaN(), "0"}};
  for (const auto& c : cases) EXPECT_EQ(values::render_f32(c.v), c.text);

  setenv("LOCALAPPDATA", "/local", 1);
  EXPECT_EQ(user_path(), std::optional<std::filesystem::path>("/local/Emberlane/tuning.conf"));
  setenv("LOCALAPPDATA", "", 1);
  setenv("XDG_DATA_HOME", "/xdg", 1);
  EXPECT_EQ(user_path(), std::optional<std::filesystem::path>("/xdg/Emberlane/tuning.conf"));
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ(user_path(), std::optional<std::filesystem::path>("/home/u/.local/share/Emberlane/tuning.conf"));
}
