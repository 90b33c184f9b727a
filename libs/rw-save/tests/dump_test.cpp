// Platform dumps: their names, finding one, parsing its nested container and
// the memo that lets several readers share one parse.
#include <gtest/gtest.h>

#include <thread>

#include "rw/save/savefile.hpp"
#include "rw/save/testkit/fixture.hpp"
#include "opened.hpp"

namespace rw_save {
namespace {

using testkit::Container;
using testkit::Pack;

Bytes small_nested() {
  Container n(3, 0, 0, 0);
  n.chunk(0x09, 2, Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  n.chunk(0x0FA2, 1, Bytes(2000, 3), Pack::Best);
  return n.bytes;
}

TEST(SaveDumps, NamesComeFromTheNameField) {
  EXPECT_EQ(dump_name(Bytes(40, 'a')), std::nullopt);
  EXPECT_EQ(dump_name(Bytes(62, 'a')), std::nullopt);
  EXPECT_EQ(dump_name(Bytes(63, 'a')), std::string(63, 'a'));
  EXPECT_EQ(dump_name(Bytes(100, 'b')), std::string(63, 'b'));  // no zero among the first 63
  EXPECT_EQ(dump_name(testkit::dump_payload("Fen", {})), "Fen");
  EXPECT_EQ(dump_name(testkit::dump_payload("", {})), "");

  Bytes invalid = testkit::dump_payload("ab", {});
  invalid[1] = 0xFF;
  EXPECT_EQ(dump_name(invalid), "a\xEF\xBF\xBD");

  Container c;
  c.chunk(0x24, 1, Bytes(40, 'x'));
  EXPECT_TRUE(opened(c.bytes).dump_names().empty());

  Container two;
  two.chunk(0x24, 1, testkit::dump_payload("Fen", small_nested()));
  two.chunk(0x0001'0024, 1, testkit::dump_payload("Fen", small_nested()), Pack::Fast);
  two.chunk(0x25, 1, testkit::dump_payload("Moor", small_nested()));
  EXPECT_EQ(opened(two.bytes).dump_names(), (std::vector<std::string>{"Fen", "Fen"}));
}

TEST(SaveDumps, AFoundDumpHoldsItsNestedChunksInflated) {
  Container c;
  c.chunk(0x1C, 1, testkit::wstr("x"));
  c.chunk(0x24, 1, testkit::dump_payload("Maps/Fen", small_nested()), Pack::Best);
  SaveFile save = opened(c.bytes);
  auto dump = save.dump("Maps/Fen");
  ASSERT_TRUE(dump.ok()) << dump.error().display();
  EXPECT_EQ(dump->name, "Maps/Fen");
  EXPECT_EQ(dump->index, 1u);
  ASSERT_EQ(dump->chunks.size(), 2u);
  EXPECT_EQ(dump->chunks[0].offset, 36u);  // relative to the nested container
  const SaveChunk* fog = dump->chunk(0x0FA2, 0);
  ASSERT_NE(fog, nullptr);
  EXPECT_EQ(fog->payload, Bytes(2000, 3));
  EXPECT_EQ(fog->flags, 1);
  EXPECT_EQ(dump->chunk(0x0FA2, 1), nullptr);
}

TEST(SaveDumps, NamesMatchWithoutAsciiCaseOnly) {
  Container c;
  c.chunk(0x24, 1, testkit::dump_payload("Maps/Fen\xC3\x84", small_nested()));
  SaveFile save = opened(c.bytes);
  EXPECT_TRUE(save.dump("MAPS/fEN\xC3\x84").ok());
  for (const char* other : {"Maps/Fen\xC3\x84 ", "Maps/Fen\xC3\xA4", "Maps/Fen", "Maps/Fen\xC3\x84\xC3\x84"}) {
    auto r = save.dump(other);
    ASSERT_FALSE(r.ok()) << other;
    EXPECT_EQ(r.error().kind(), ErrorKind::Schema);
    EXPECT_EQ(r.error().context()[0], std::string("no platform dump named ") + other);
  }
}

TEST(SaveDumps, TheContainerMustFollowTheNameAtOnce) {
  Container c;
  c.chunk(0x24, 1, testkit::dump_payload("Late", small_nested(), 1));
  c.chunk(0x24, 1, testkit::dump_payload("None", Bytes(30, 7)));
  SaveFile save = opened(c.bytes);
  for (const char* name : {"late", "none"}) {
    auto r = save.dump(name);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), ErrorKind::Parse);
    EXPECT_EQ(r.error().context()[0], std::string("dump ") + (name[0] == 'l' ? "Late" : "None") +
                                          ": no container after the name");
  }
}

TEST(SaveDumps, NestedFailuresPassThrough) {
  Container nested(3, 0, 0, 0);
  nested.raw(0x0FA2, 1, 1, testkit::text_bytes("broken stream"), 10);
  Container c;
  c.chunk(0x24, 1, testkit::dump_payload("Fen", nested.bytes));
  auto r = opened(c.bytes).dump("fen");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().context().back(), "chunk 0x00000fa2 (version 1) payload");
}

TEST(SaveDumps, TheMemoKeepsADumpAskedForTwice) {
  SaveFile save = opened(testkit::game_save());
  EXPECT_FALSE(save.memo_state().has_value());
  const Dump plain = save.dump("maps/fen").value();
  EXPECT_FALSE(save.memo_state().has_value());  // off: nothing is kept

  auto guard = save.memo_dumps();
  ASSERT_TRUE(guard.has_value());
  EXPECT_FALSE(save.memo_dumps().has_value());  // the first guard keeps control

  EXPECT_EQ(save.dump("maps/fen").value(), plain);
  auto state = save.memo_state();
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(state->requested, (std::set<std::size_t>{2}));
  EXPECT_TRUE(state->parsed.empty());

  EXPECT_EQ(save.dump("MAPS/FEN").value(), plain);
  state = save.memo_state();
  ASSERT_EQ(state->parsed.size(), 1u);
  const Dump* kept = state->parsed.at(2).get();
  EXPECT_EQ(*kept, plain);

  // The third request copies the kept dump: a fresh parse would have stored a
  // new one in its place.
  Dump copy = save.dump("maps/fen").value();
  EXPECT_EQ(copy, plain);
  EXPECT_EQ(save.memo_state()->parsed.at(2).get(), kept);
  copy.chunks.clear();  // copies share nothing with the memo
  EXPECT_EQ(*save.memo_state()->parsed.at(2), plain);

  guard.reset();
  EXPECT_FALSE(save.memo_state().has_value());
  auto again = save.memo_dumps();
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(save.memo_state()->requested.empty());
}

TEST(SaveDumps, TheMemoSurvivesAMoveOfTheSave) {
  SaveFile save = opened(testkit::game_save());
  auto guard = save.memo_dumps();
  (void)save.dump("playerdb").value();
  SaveFile moved = std::move(save);
  (void)moved.dump("playerdb").value();
  EXPECT_EQ(moved.memo_state()->parsed.size(), 1u);
  guard.reset();
  EXPECT_FALSE(moved.memo_state().has_value());
}

TEST(SaveDumps, SeveralThreadsReadDumpsAtOnce) {
  SaveFile save = opened(testkit::game_save());
  const Dump fen = save.dump("maps/fen").value();
  const Dump db = save.dump("playerdb").value();
  auto guard = save.memo_dumps();
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        const bool first = (t + i) % 2 == 0;
        auto d = save.dump(first ? "maps/fen" : "PLAYERDB");
        if (!d.ok() || *d != (first ? fen : db)) ++wrong;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(save.memo_state()->parsed.size(), 2u);
}

}  // namespace
}  // namespace rw_save
