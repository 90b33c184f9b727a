#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "rw/lua/core/pattern.hpp"
#include "rw/lua/vm.hpp"

using namespace rw_lua;
using pattern::Capture;

namespace {

// The match found at `start`, or nothing.
std::optional<std::string> try_at(std::string_view pat, std::string_view subject, std::size_t start,
                                  std::vector<Capture>* caps_out = nullptr) {
  auto elems = pattern::compile(pat);
  EXPECT_TRUE(elems.ok()) << pat;
  if (!elems.ok()) return std::nullopt;
  std::vector<Capture> caps;
  auto end = pattern::match_at(*elems, subject, start, caps);
  if (caps_out) *caps_out = caps;
  if (!end) return std::nullopt;
  return std::string(subject.substr(start, *end - start));
}

TEST(Pattern, EdgeRows) {
  struct Row {
    std::string_view pat, subject;
    std::size_t start;
    std::optional<std::string> want;
  };
  const Row rows[] = {
      {"^a", "ba", 1, std::nullopt},
      {"a$b", "a$b", 0, "a$b"},
      {"$", "ab", 2, ""},
      {"$", "ab", 1, std::nullopt},
      {"[]]", "x]", 1, "]"},
      {"[^]a]", "]ab", 0, std::nullopt},
      {"[^]a]", "]ab", 2, "b"},
      {"[a-]", "-", 0, "-"},
      {"[z-a]", "z", 0, std::nullopt},
      {"[%a_]", "_", 0, "_"},
      {"%b()", "(a(b)c)d", 0, "(a(b)c)"},
      {"%b()", "(", 0, std::nullopt},
      {"%b''", "'x'", 0, std::nullopt},
      {"%w+", "abc123 x", 0, "abc123"},
      {"a-b", "aaab", 0, "aaab"},
      {"a?a", "a", 0, "a"},
      {"%S", "S", 0, "S"},
      {"%z", "z", 0, "z"},
      {"%1", "1", 0, "1"},
      {"a%", "a%", 0, "a%"},
      {"", "abc", 2, ""},
      {"%.", "a.", 1, "."},
      {".-b", "aab", 0, "aab"},
      {"a*", "bbb", 0, ""},
      {"a+", "bbb", 0, std::nullopt},
      {"[%d]+x", "123x", 0, "123x"},
      {"%s*", "\v\t y", 0, "\v\t "},
      {"%x+", "fFgG", 0, "fF"},
      {"\xE4+", "\xE4\xE4!", 0, "\xE4\xE4"},
      {"%a", "\xC4", 0, std::nullopt},
      {".", "\xC4", 0, "\xC4"},
      {"[^%s]+", "ab cd", 0, "ab"},
      {"x*$", "axx", 1, "xx"},
      {"^(a*)b", "aab", 0, "aab"},
  };
  for (const Row& r : rows) EXPECT_EQ(try_at(r.pat, r.subject, r.start), r.want) << r.pat << " on " << r.subject;
}

TEST(Pattern, CompileFailures) {
  const std::pair<std::string_view, std::string_view> rows[] = {
      {"[a", "malformed pattern (missing `]')"},
      {"[^", "malformed pattern (missing `]')"},
      {"[a%", "malformed pattern (missing `]')"},
      {"%b(", "malformed pattern (missing arguments to `%b')"},
      {"%b", "malformed pattern (missing arguments to `%b')"},
      {std::string_view("%b\0)", 4), "malformed pattern (missing arguments to `%b')"},
  };
  for (auto [pat, msg] : rows) {
    auto r = pattern::compile(pat);
    ASSERT_FALSE(r.ok()) << pat;
    EXPECT_EQ(r.error().kind(), LuaErrorKind::Syntax);
    EXPECT_EQ(r.error().message(), msg) << pat;
  }
  std::string many;
  for (int i = 0; i < 33; ++i) many += "(a)";
  auto r = pattern::compile(many);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "too many captures");
  std::string empties;
  for (int i = 0; i < 33; ++i) empties += "()";
  EXPECT_TRUE(pattern::compile(empties).ok());
  std::string thirty_two;
  for (int i = 0; i < 32; ++i) thirty_two += "(";
  EXPECT_TRUE(pattern::compile(thirty_two).ok());
}

TEST(Pattern, CapturesInClosingOrder) {
  std::vector<Capture> caps;
  ASSERT_EQ(try_at("((a)b)", "ab", 0, &caps), "ab");
  ASSERT_EQ(caps.size(), 2u);
  EXPECT_EQ(caps[0].start, 0u);
  EXPECT_EQ(caps[0].end, 1u);
  EXPECT_EQ(caps[1].start, 0u);
  EXPECT_EQ(caps[1].end, 2u);

  ASSERT_EQ(try_at("a()b", "ab", 0, &caps), "ab");
  ASSERT_EQ(caps.size(), 1u);
  EXPECT_EQ(caps[0].start, 1u);
  EXPECT_EQ(caps[0].end, 1u);

  // A capture left open is not reported; a stray ")" never matches.
  ASSERT_EQ(try_at("(a", "ab", 0, &caps), "a");
  EXPECT_TRUE(caps.empty());
  EXPECT_EQ(try_at("a)", "ab", 0), std::nullopt);
}

TEST(Pattern, BacktrackingRestoresCaptures) {
  std::vector<Capture> caps;
  // The first tries of the greedy run close captures that must be undone.
  ASSERT_EQ(try_at("(%a*)(%d)(%a)", "ab1c", 0, &caps), "ab1c");
  ASSERT_EQ(caps.size(), 3u);
  EXPECT_EQ(caps[0].end, 2u);
  EXPECT_EQ(caps[1].start, 2u);
  EXPECT_EQ(caps[2].start, 3u);
  // A failed attempt leaves the capture list as it was.
  caps.clear();
  EXPECT_EQ(try_at("(a)(b)x", "abab", 0, &caps), std::nullopt);
  EXPECT_TRUE(caps.empty());
  // Lazy runs grow one byte at a time, keeping the captures inside.
  ASSERT_EQ(try_at("(.-)=(.-);", "key=v;x=y;", 0, &caps), "key=v;");
  ASSERT_EQ(caps.size(), 2u);
  EXPECT_EQ(caps[1].start, 4u);
  EXPECT_EQ(caps[1].end, 5u);
}

TEST(Pattern, LongSubjectsAndPatternsStayOffTheNativeStack) {
  const std::string subject(1 << 20, 'a');
  EXPECT_EQ(try_at("a-$", subject, 0)->size(), subject.size());
  std::string pat;
  for (int i = 0; i < 100000; ++i) pat += "a?";
  EXPECT_EQ(try_at(pat, std::string(10, 'a'), 0), std::string(10, 'a'));
}

TEST(Pattern, MatcherIsReusable) {
  auto elems = pattern::compile("(%d+)");
  ASSERT_TRUE(elems.ok());
  pattern::Matcher m(*elems);
  std::vector<Capture> caps;
  EXPECT_FALSE(m.match("x12", 0, caps).value());
  EXPECT_EQ(m.match("x12", 1, caps).value(), 3u);
  ASSERT_EQ(caps.size(), 1u);
  std::vector<std::size_t> opens;
  caps.clear();
  EXPECT_EQ(pattern::match_here_at(*elems, 0, "7", 0, opens, caps), 1u);
  EXPECT_TRUE(opens.empty());
}

// Backtracking takes exponential time; a matcher with a state charges its
// moves to the step budget and stops when the budget is spent.
TEST(Pattern, WorkIsChargedToTheStepBudget) {
  std::string pat;
  for (int i = 0; i < 18; ++i) pat += "a*";
  pat += "b";
  auto elems = pattern::compile(pat);
  ASSERT_TRUE(elems.ok());
  State state;
  state.step_limit = 100;
  pattern::Matcher m(*elems, &state);
  std::vector<Capture> caps;
  auto end = m.match(std::string(18, 'a'), 0, caps);
  ASSERT_FALSE(end.ok());
  EXPECT_EQ(end.error().kind(), LuaErrorKind::Memory);
  EXPECT_EQ(end.error().message(), "step budget of 100 statements exhausted");
  EXPECT_EQ(state.steps_used, 100u);

  // Small attempts add up: each charges what it did.
  state.steps_used = 0;
  state.step_limit = UINT64_MAX;
  auto digits = pattern::compile("%d+");
  ASSERT_TRUE(digits.ok());
  pattern::Matcher d(*digits, &state);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(d.match("12345678", 0, caps).value(), 8u);
  EXPECT_GE(state.steps_used * vm::kWorkPerStep + state.work_units, 1000u * 9);
}

}  // namespace
