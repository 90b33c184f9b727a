#include <gtest/gtest.h>

#include "spine/args.hpp"
#include "spine/version.hpp"

namespace emberlane::args {
namespace {

Args parsed(const std::vector<std::string>& arguments) {
  auto r = parse(arguments);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().display());
  return r.ok() ? *r : Args{};
}

std::string failure(const std::vector<std::string>& arguments) {
  auto r = parse(arguments);
  if (r.ok()) return "(parsed)";
  EXPECT_EQ(r.error().kind(), rw_core::ErrorKind::Schema);
  EXPECT_EQ(r.error().context().size(), 1u);
  return r.error().context().front();
}

TEST(Args, ValuesSwitchesAndPositionalsLandWhereTheyBelong) {
  const Args a = parsed({"sheet", "--map=a=b.map", "render", "--headless", "--frames", "5", "extra", "--frames",
                         "7", "--headless", "--title="});
  EXPECT_EQ(a.command, "sheet");
  EXPECT_EQ(a.positional, (std::vector<std::string>{"render", "extra"}));
  EXPECT_EQ(a.value("map"), "a=b.map");
  EXPECT_EQ(a.value("frames"), "7");
  EXPECT_EQ(a.value("title"), "");
  EXPECT_EQ(a.flags, (std::set<std::string>{"headless"}));
  EXPECT_TRUE(a.flag("headless"));
  EXPECT_FALSE(a.flag("placeholder"));
  EXPECT_EQ(a.value("width"), std::nullopt);
  // Names are looked up exactly.
  EXPECT_EQ(a.value("MAP"), std::nullopt);
  EXPECT_EQ(a.value("--map"), std::nullopt);
}

TEST(Args, AValuedOptionTakesTheNextArgumentWhateverItLooksLike) {
  const Args a = parsed({"--map", "--headless", "-", "--install", "run"});
  EXPECT_EQ(a.value("map"), "--headless");
  EXPECT_FALSE(a.flag("headless"));
  EXPECT_EQ(a.value("install"), "run");
  EXPECT_EQ(a.command, "-");
  EXPECT_TRUE(a.positional.empty());
}

TEST(Args, VersionIsRecordedAndItsValueDropped) {
  const Args a = parsed({"--version=3"});
  EXPECT_TRUE(a.flag("version"));
  EXPECT_TRUE(a.values.empty());
}

TEST(Args, NoArgumentsGiveAnEmptyCommandLine) {
  const Args a = parsed({});
  EXPECT_FALSE(a.command);
  EXPECT_TRUE(a.positional.empty() && a.values.empty() && a.flags.empty());
}

TEST(Args, FailuresNameTheOptionAndStopAtTheFirst) {
  EXPECT_EQ(failure({"--help=x"}), "--help is a flag and takes no value");
  EXPECT_EQ(failure({"--headless", "--frames"}), "--frames needs a value (--frames <value>)");
  EXPECT_EQ(failure({"--bogus", "--help=x"}).rfind("unknown option --bogus; known options: ", 0), 0u);
  for (const std::vector<std::string>& line : {std::vector<std::string>{"--HELP"}, {"--"}, {"--=v"}}) {
    const std::string name = line.front() == "--HELP" ? "HELP" : "";
    const std::string message = failure(line);
    const std::string head = "unknown option --" + name + "; known options: ";
    ASSERT_EQ(message.rfind(head, 0), 0u) << message;
    const std::string list = message.substr(head.size());
    EXPECT_EQ(list.rfind("--headless, --placeholder, --help, --no-border-scroll", 0), 0u) << list;
    const std::string tail = "--log-dir <value>, --freegame <value>, --version";
    EXPECT_EQ(list.substr(list.size() - tail.size()), tail);
  }
}

TEST(Args, KnownOptionsListEverySwitchThenEveryValuedOptionThenVersion) {
  const auto known = known_options();
  ASSERT_EQ(known.size(), 29u + 41u + 1u);
  EXPECT_EQ(known[0], "--headless");
  EXPECT_EQ(known[28], "--console");
  EXPECT_EQ(known[29], "--frames <value>");
  EXPECT_EQ(known[69], "--freegame <value>");
  EXPECT_EQ(known[70], "--version");
  // Every listed name parses: switches alone, valued options with a value.
  for (auto name : kSwitches) EXPECT_TRUE(parse({"--" + std::string(name)}).ok()) << name;
  for (auto name : kValued) EXPECT_TRUE(parse({"--" + std::string(name), "v"}).ok()) << name;
}

TEST(Args, IntegerReadersAcceptPlainDecimalsOfTheirWidth) {
  struct Case {
    std::string text;
    std::optional<std::uint64_t> u32, u64;
  };
  const Case cases[] = {
      {"640", 640, 640},
      {"+640", 640, 640},
      {"0", 0, 0},
      {"4294967295", 4294967295u, 4294967295u},
      {"4294967296", std::nullopt, 4294967296u},
      {"18446744073709551615", std::nullopt, 18446744073709551615u},
      {"18446744073709551616", std::nullopt, std::nullopt},
      {"-1", std::nullopt, std::nullopt},
      {"-0", std::nullopt, std::nullopt},
      {" 640", std::nullopt, std::nullopt},
      {"640 ", std::nullopt, std::nullopt},
      {"640px", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"+", std::nullopt, std::nullopt},
      {"++1", std::nullopt, std::nullopt},
      {"0x10", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const Args a = parsed({"--width=" + c.text});
    const auto r32 = a.u32_of("width");
    const auto r64 = a.u64_of("width");
    if (c.u32) {
      ASSERT_TRUE(r32.ok()) << c.text;
      EXPECT_EQ(*r32, std::optional<std::uint32_t>(static_cast<std::uint32_t>(*c.u32))) << c.text;
    } else {
      ASSERT_FALSE(r32.ok()) << c.text;
      EXPECT_EQ(r32.error().display(), "rw error [schema]: --width expects an integer, got '" + c.text + "'");
    }
    if (c.u64) {
      ASSERT_TRUE(r64.ok()) << c.text;
      EXPECT_EQ(*r64, c.u64) << c.text;
    } else {
      EXPECT_FALSE(r64.ok()) << c.text;
    }
  }
  const Args none = parsed({});
  EXPECT_EQ(*none.u32_of("width"), std::nullopt);
  EXPECT_EQ(*none.u64_of("frames"), std::nullopt);
}

TEST(Args, VersionLineAndHelpTextCarryTheBuildsVersion) {
  const std::string version(build::version());
  EXPECT_EQ(version_line(), "emberlane " + version + " (" + std::string(build::build_id()) + ")\n");
  const std::string help = help_text();
  EXPECT_EQ(help.rfind("emberlane " + version + "\n\nA bounded windowed front over the same sim", 0), 0u);
  const std::string end = "\n\n  --help, --version\n";
  EXPECT_EQ(help.substr(help.size() - end.size()), end);
  EXPECT_NE(help.find("per-user Emberlane\\logs folder; EMBERLANE_LOG_DIR does the same)\n"), std::string::npos);
}

}  // namespace
}  // namespace emberlane::args
