#include <gtest/gtest.h>

#include "fixture.hpp"
#include "rw/install/updates.hpp"

using namespace rw_install;
using fixture::TempDir;
namespace fs = std::filesystem;

TEST(Updates, PendingRoundTripsByteExact) {
  const std::string text =
      "{\n"
      "  \"format\": 1,\n"
      "  \"tag\": \"v2.0\",\n"
      "  \"asset\": \"emberlane-v2.0-linux-x86_64.zip\",\n"
      "  \"url\": \"https://example.invalid/a.zip\",\n"
      "  \"size\": 18446744073709551615,\n"
      "  \"sha256\": \"00ff\",\n"
      "  \"sums_url\": \"https://example.invalid/SHA256SUMS\",\n"
      "  \"feed\": \"https://example.invalid/feed\",\n"
      "  \"checked_at\": 1700000000,\n"
      "  \"stages\": [\n"
      "    {\n"
      "      \"name\": \"textures.elpak\",\n"
      "      \"size\": 5,\n"
      "      \"url\": \"u\\\"q\\n\"\n"
      "    }\n"
      "  ],\n"
      "  \"error\": \"\"\n"
      "}";
  auto record = parse_pending(text);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->stages.at(0).url, "u\"q\n");
  EXPECT_EQ(pending_json(*record).value(), text);

  TempDir base;
  ASSERT_TRUE(write_pending(base.path(), *record).ok());
  ASSERT_TRUE(write_pending(base.path(), *record).ok());
  EXPECT_EQ(read_pending(base.path()), record);
  EXPECT_EQ(std::distance(fs::directory_iterator(base / "updates"), fs::directory_iterator()), 1);
  std::ifstream in(base / "updates/pending.json");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), text);

  PendingUpdate empty_stages;
  empty_stages.tag = "t";
  EXPECT_NE(pending_json(empty_stages).value().find("\"stages\": [],"), std::string::npos);
}

TEST(Updates, ReadingRules) {
  struct Case {
    std::string text;
    bool record;
  };
  const Case cases[] = {
      {"{\"tag\": \"2.0\"}", true},
      {"{\"tag\": \"2.0\", \"channel\": \"beta\"}", true},
      {"{\"tag\": \"2.0\", \"format\": null}", true},
      {"{\"tag\": \"   \"}", false},
      {"{}", false},
      {"", false},
      {"{\"tag\": \"2.0\", \"size\": -1}", false},
      {"{\"tag\": \"2.0\", \"size\": 1.5}", false},
      {"{\"tag\": \"2.0\", \"format\": 4294967296}", false},
      {"{\"tag\": \"2.0\", \"tag\": \"3.0\"}", false},
      {"{\"tag\": \"2.0\", \"stages\": [{\"name\": \"a\", \"name\": \"b\"}]}", false},
      {"{\"tag\": \"2.0\", \"stages\": [1]}", false},
      {"{\"tag\": 2}", false},
      {"{\"tag\": \"2.0\"} x", false},
      {"{\"tag\": \"2.0\"}  \n", true},
  };
  for (const auto& c : cases) {
    TempDir base;
    fixture::write(base / "updates/pending.json", c.text);
    EXPECT_EQ(read_pending(base.path()).has_value(), c.record) << c.text;
  }
  TempDir base;
  fixture::write(base / "updates/pending.json", "{\"tag\": \"2.0\"}");
  auto r = read_pending(base.path()).value();
  EXPECT_EQ(r.format, 0u);
  EXPECT_TRUE(r.stages.empty());
  r.format = 7;
  ASSERT_TRUE(write_pending(base.path(), r).ok());
  EXPECT_EQ(read_pending(base.path())->format, 1u);
}

TEST(Updates, CheckDue) {
  TempDir base;
  const std::uint64_t now = 1'700'000'000;
  EXPECT_TRUE(check_due(base.path(), now));
  struct Case {
    std::uint64_t at;
    bool due;
  };
  const Case cases[] = {{now - 43'199, false}, {now - 43'200, true}, {now + 300, false},
                        {now + 301, true},     {0, true},            {now, false}};
  for (const auto& c : cases) {
    fixture::write(base / "updates/checked.json", last_check_json(LastCheck{c.at, ""}).value());
    EXPECT_EQ(check_due(base.path(), now), c.due) << c.at;
  }
  // Near the top of the range the sums saturate instead of wrapping.
  fixture::write(base / "updates/checked.json", last_check_json(LastCheck{UINT64_MAX - 10, "x"}).value());
  EXPECT_FALSE(check_due(base.path(), UINT64_MAX - 20));
  EXPECT_GT(unix_now(), now);
}

TEST(Updates, AutomaticUpdatesSwitch) {
  TempDir dir;
  EXPECT_TRUE(automatic_updates(dir.path()));
  struct Case {
    const char* value;
    bool on;
  };
  const Case cases[] = {{"Off", false}, {"0", false}, {" NO ", false}, {"false", false},
                        {"1", true},    {"yes", true}, {"nein", true}, {"", true}};
  for (const auto& c : cases) {
    fixture::write(dir / "emberlane.cfg", std::string("Update.InstallAutomatically = ") + c.value + "\n");
    EXPECT_EQ(automatic_updates(dir.path()), c.on) << c.value;
  }
}
