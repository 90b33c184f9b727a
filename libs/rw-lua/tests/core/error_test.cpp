#include <gtest/gtest.h>

#include "rw/lua/error.hpp"

using rw_lua::LuaError;
using rw_lua::LuaErrorKind;
using rw_lua::error::Frame;

namespace {

LuaError with_frames(std::string message, std::vector<Frame> frames) {
  LuaError e = LuaError::runtime(std::move(message));
  e.traceback() = std::move(frames);
  return e;
}

using Loc = std::optional<std::pair<std::string, std::uint32_t>>;

}  // namespace

TEST(LuaError, KindsAndDisplay) {
  EXPECT_EQ(rw_lua::error::kind_text(LuaErrorKind::Syntax), "syntax error");
  EXPECT_EQ(rw_lua::error::kind_text(LuaErrorKind::Runtime), "run-time error");
  EXPECT_EQ(rw_lua::error::kind_text(LuaErrorKind::Memory), "memory error");
  EXPECT_EQ(rw_lua::error::kind_text(LuaErrorKind::File), "file error");
  EXPECT_EQ(rw_lua::error::kind_text(LuaErrorKind::ErrorHandling), "error in error handling");
  EXPECT_EQ(static_cast<int>(LuaErrorKind::ErrorHandling), 4);

  LuaError e = with_frames("boom", {Frame{"a.lua", "f", 3}});
  EXPECT_EQ(e.display(), "boom");
  EXPECT_FALSE(e.note().has_value());
  EXPECT_FALSE(e.flag());
  LuaError copy = e;
  copy.message() = "changed";
  EXPECT_EQ(e.message(), "boom");
  EXPECT_EQ(copy.traceback(), e.traceback());
}

TEST(LuaError, FrameDescribe) {
  EXPECT_EQ((Frame{"maps/a.lua", "update", 12}.describe()), "update at maps/a.lua:12");
  EXPECT_EQ((Frame{" x.lua ", "f", 0}.describe()), "f at x.lua");
  EXPECT_EQ((Frame{"  ", "function@5", 0}.describe()), "function@5 at ?");
  EXPECT_EQ((Frame{"", "g", 9}.describe()), "g at ?:9");
}

TEST(LuaError, Location) {
  const std::vector<Frame> tb = {Frame{"inner.lua", "f", 33}, Frame{"outer.lua", "g", 2}};
  struct Case {
    const char* message;
    bool with_traceback;
    Loc expected;
  };
  const Case cases[] = {
      {"maps/a.lua:12: attempt to call a nil value", false, Loc{{"maps/a.lua", 12}}},
      {"file `maps/a.lua':12: x", false, Loc{{"maps/a.lua", 12}}},
      {"file `file `b.lua'':4:", false, Loc{{"b.lua", 4}}},
      // Eleven digits do not fit: the " at line " form is skipped as well.
      {"a.lua:12345678901: x at line 7 in file `x.lua'", true, Loc{{"inner.lua", 33}}},
      {"a.lua:12345678901: x at line 7 in file `x.lua'", false, std::nullopt},
      // A space before the colon: the " at line " form, then the traceback.
      {"bad thing: 12 at line 7 in file `x.lua'", false, Loc{{"x.lua", 7}}},
      {"bad thing:12 here", true, Loc{{"inner.lua", 33}}},
      {"error near x at line 7 in file `x.lua'", false, Loc{{"x.lua", 7}}},
      {"error at line 7   in file `x.lua'''", false, Loc{{"x.lua", 7}}},
      {"error at line 7 in file `'", true, Loc{{"inner.lua", 33}}},
      {"error at line 7", false, std::nullopt},
      {"line 4: oops", true, Loc{{"inner.lua", 4}}},
      {"line 4: oops", false, std::nullopt},
      {"line 4 oops", true, Loc{{"inner.lua", 33}}},
      {"no place at all", true, Loc{{"inner.lua", 33}}},
      {"no place at all", false, std::nullopt},
      {":5: empty file name", false, std::nullopt},
  };
  for (const Case& c : cases) {
    LuaError e = with_frames(c.message, c.with_traceback ? tb : std::vector<Frame>{});
    EXPECT_EQ(e.location(), c.expected) << c.message << (c.with_traceback ? " (traceback)" : "");
  }
}
