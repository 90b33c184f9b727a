#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "rw/core/debug.hpp"

namespace dbg = rw_core::debug;

namespace {
struct Point {
  int x;
  float y;
};
void debug_fmt(std::string& out, const Point& p) { dbg::Struct(out, "Point").field("x", p.x).field("y", p.y).finish(); }
struct Unit {};
void debug_fmt(std::string& out, const Unit&) { dbg::Struct(out, "Unit").finish(); }
}  // namespace

TEST(Debug, RecordsListsMapsAndOptions) {
  EXPECT_EQ(dbg::to_debug(Point{3, 1.5f}), "Point { x: 3, y: 1.5 }");
  EXPECT_EQ(dbg::to_debug(Unit{}), "Unit");
  EXPECT_EQ(dbg::to_debug(std::vector<Point>{{1, 0.0f}, {-2, -0.0f}}),
            "[Point { x: 1, y: 0.0 }, Point { x: -2, y: -0.0 }]");
  EXPECT_EQ(dbg::to_debug(std::vector<int>{}), "[]");
  EXPECT_EQ(dbg::to_debug(std::optional<int>{}), "None");
  EXPECT_EQ(dbg::to_debug(std::optional<std::string>{"a"}), "Some(\"a\")");
  EXPECT_EQ(dbg::to_debug(std::map<int, bool>{{1, true}, {2, false}}), "{1: true, 2: false}");
  EXPECT_EQ(dbg::to_debug(std::set<std::uint8_t>{7, 200}), "{7, 200}");
  EXPECT_EQ(dbg::to_debug(std::pair<int, std::string>{1, "x"}), "(1, \"x\")");
  std::string out;
  dbg::Tuple(out, "Move").field(1).field(2u).finish();
  EXPECT_EQ(out, "Move(1, 2)");
}

TEST(Debug, StringAndCharEscapes) {
  EXPECT_EQ(dbg::to_debug(std::string("a\"b\\c\n\r\t")), R"("a\"b\\c\n\r\t")");
  EXPECT_EQ(dbg::to_debug(std::string("it's")), R"("it's")");
  EXPECT_EQ(dbg::to_debug(std::string("\x01\x7f", 2)), R"("\u{1}\u{7f}")");
  EXPECT_EQ(dbg::to_debug(std::string("\0", 1)), R"("\0")");
  EXPECT_EQ(dbg::to_debug(std::string("caf\xc3\xa9")), "\"caf\xc3\xa9\"");
  EXPECT_EQ(dbg::to_debug(std::string("e\xcc\x81")), R"("e\u{301}")");
  EXPECT_EQ(dbg::to_debug(std::string("\xff")), "\"\xef\xbf\xbd\"");
  EXPECT_EQ(dbg::to_debug('\''), R"('\'')");
  EXPECT_EQ(dbg::to_debug('"'), R"('"')");
}

TEST(Debug, FloatsPrintShortestWithFractionOrExponent) {
  struct Case {
    double v;
    const char* debug;
    const char* display;
  };
  const Case cases[] = {
      {1.0, "1.0", "1"},
      {0.1, "0.1", "0.1"},
      {-2.5, "-2.5", "-2.5"},
      {123456.0, "123456.0", "123456"},
      {1e15, "1000000000000000.0", "1000000000000000"},
      {1e16, "1e16", "10000000000000000"},
      {1.5e17, "1.5e17", "150000000000000000"},
      {1e-4, "0.0001", "0.0001"},
      {1.25e-5, "1.25e-5", "0.0000125"},
      {0.0, "0.0", "0"},
      {std::numeric_limits<double>::infinity(), "inf", "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf", "-inf"},
      {std::nan(""), "NaN", "NaN"},
  };
  for (const auto& c : cases) {
    std::string d, s;
    dbg::write_f64(d, c.v);
    dbg::write_display_f64(s, c.v);
    EXPECT_EQ(d, c.debug) << c.debug;
    EXPECT_EQ(s, c.display) << c.display;
  }
  // Single precision uses its own shortest digits.
  EXPECT_EQ(dbg::to_debug(0.1f), "0.1");
  EXPECT_EQ(dbg::to_debug(16777216.0f), "16777216.0");
  EXPECT_EQ(dbg::to_debug(1e-7f), "1e-7");
}

namespace listed {
struct Spot {
  std::uint16_t x = 0;
  std::int16_t y = 0;
  std::optional<std::string> tag;
};
RW_DEBUG_RECORD(Spot, x, y, tag)
struct Code {
  std::uint32_t value = 0;
};
RW_DEBUG_TUPLE(Code, value)
struct Empty {};
RW_DEBUG_RECORD(Empty)
enum class Mood : std::uint8_t { Calm, Angry };
inline std::string_view debug_name(Mood m) { return m == Mood::Calm ? "Calm" : "Angry"; }

// A sink that keeps each piece it receives.
struct Pieces {
  std::vector<std::string> parts;
  void write_str(std::string_view s) { parts.emplace_back(s); }
  std::string joined() const {
    std::string all;
    for (const auto& p : parts) all += p;
    return all;
  }
};
}  // namespace listed

TEST(Debug, FieldListsPrintRecordsTuplesAndEmptyRecords) {
  EXPECT_EQ(dbg::to_debug(listed::Spot{3, -7, "a\"b"}), R"(Spot { x: 3, y: -7, tag: Some("a\"b") })");
  EXPECT_EQ(dbg::to_debug(listed::Code{5}), "Code(5)");
  EXPECT_EQ(dbg::to_debug(listed::Empty{}), "Empty");
  EXPECT_EQ(dbg::to_debug(std::deque<listed::Mood>{listed::Mood::Angry, listed::Mood::Calm}), "[Angry, Calm]");
  EXPECT_EQ(dbg::to_debug(std::tuple<int, bool, listed::Code>{-1, true, {2}}), "(-1, true, Code(2))");
  EXPECT_EQ(dbg::to_debug(std::variant<listed::Empty, listed::Code>{listed::Code{9}}), "Code(9)");
}

TEST(Debug, SinkReceivesTheSameTextInPiecesWithoutAWholeString) {
  const std::map<std::uint16_t, listed::Spot> value{{2, {1, 2, {}}}, {1, {0, 0, "caf\xc3\xa9\n"}}};
  listed::Pieces sink;
  dbg::fmt(sink, value);
  EXPECT_EQ(sink.joined(), dbg::to_debug(value));
  EXPECT_GT(sink.parts.size(), 10u);
  // Types that only print into strings still reach a sink, with the same text.
  listed::Pieces point_sink;
  dbg::fmt(point_sink, Point{1, 2.5f});
  EXPECT_EQ(point_sink.joined(), "Point { x: 1, y: 2.5 }");
  listed::Pieces float_sink;
  dbg::write_f64(float_sink, 1e16);
  dbg::write_f32(float_sink, 5.0f);
  EXPECT_EQ(float_sink.joined(), "1e165.0");
}
