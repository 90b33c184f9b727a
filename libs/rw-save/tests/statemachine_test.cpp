// The state-machine table codec: layout, vocabularies, bounds, nesting,
// messages with their context lines, and writing back byte for byte.
#include <gtest/gtest.h>

#include "rw/save/statemachine.hpp"
#include "rw/save/testkit/fixture.hpp"

namespace rw_save {
namespace {

using testkit::Builder;

Result<GdStateMachineTable> decode13(ByteView payload) {
  return GdStateMachineTable::decode(payload, kStateMachineVersion);
}

std::string outcome(ByteView payload) {
  auto r = decode13(payload);
  return r.ok() ? std::string("decoded") : r.error().display();
}

// One machine with one state and one transition, whose conditions and
// actions are the bytes given, each list with its count.
Bytes one_transition(std::uint32_t conditions, const Bytes& condition_bytes, std::uint32_t actions,
                     const Bytes& action_bytes) {
  Builder b;
  b.u32(1).u32(1).u32(2).u32(3).u32(4).text("m");
  for (int i = 0; i < 7; ++i) b.u32(10 + i);
  b.u32(1).text("s").u32(5).u32(1);
  b.text("t").u32(6).u32(7).u32(conditions).raw(condition_bytes).u32(actions).raw(action_bytes);
  return b.bytes;
}

// A chain of `depth` logical conditions above one leaf (kind 33, two u32).
Bytes nested_condition(unsigned depth) {
  Builder b;
  for (unsigned i = 0; i < depth; ++i) b.u32(i % 2 ? 28 : 27).u32(i);
  b.u32(33).u32(1).u32(2);
  // Each logical condition's second operand, innermost first.
  for (unsigned i = 0; i < depth; ++i) b.u32(10).u32(1).u32(2).u32(3);
  return b.bytes;
}

// The machine of a minimal entry: head, name, tail and no states.
Builder& empty_machine(Builder& b, std::uint32_t map) {
  b.u32(0).u32(0).u32(map).u32(0).text("e");
  for (int i = 0; i < 7; ++i) b.u32(0);
  return b.u32(0);
}

TEST(SaveStateMachines, AnEmptyTableIsFourZeroBytes) {
  const Bytes empty(4, 0);
  auto t = decode13(empty);
  ASSERT_TRUE(t.ok()) << t.error().display();
  EXPECT_TRUE(t->entries.empty());
  EXPECT_EQ(t->version, 13);
  EXPECT_EQ(t->encode(), empty);
}

TEST(SaveStateMachines, EveryKindDecodesAndWritesBackByteForByte) {
  const Bytes payload = testkit::state_machine_table(3, 11);
  auto t = decode13(payload);
  ASSERT_TRUE(t.ok()) << t.error().display();
  EXPECT_EQ(t->encode(), payload);

  ASSERT_EQ(t->entries.size(), 3u);
  const GdStateMachineEntry& e = t->entries[0];
  EXPECT_EQ(e.head[2], 7000u);
  EXPECT_EQ(e.name.units, (std::vector<std::uint16_t>{'s', 0xD800, 'm'}));  // kept as read
  EXPECT_TRUE(e.name.lossy);
  ASSERT_EQ(e.states.size(), 1u);
  ASSERT_EQ(e.states[0].transitions.size(), 2u);
  const GdTransition& go = e.states[0].transitions[0];
  ASSERT_EQ(go.conditions.size(), 47u);
  ASSERT_EQ(go.actions.size(), 58u);
  for (std::uint32_t i = 0; i < 47; ++i) {
    EXPECT_EQ(go.conditions[i].kind, i + 1);
    EXPECT_FALSE(go.conditions[i].kind_name().empty());
  }
  for (std::uint32_t i = 0; i < 58; ++i) EXPECT_EQ(go.actions[i].kind, i + 1);
  EXPECT_TRUE(e.states[0].transitions[1].conditions.empty());

  // Field tags follow the kinds' patterns.
  const auto tags = [](const std::vector<GdField>& fields) {
    std::string out;
    for (const GdField& f : fields) out += static_cast<char>('0' + f.tag());
    return out;
  };
  EXPECT_EQ(go.conditions[11].kind_name(), "DbVariable");
  EXPECT_EQ(tags(go.conditions[11].fields), "003203200");
  EXPECT_EQ(go.conditions[26].kind_name(), "ConditionLogicalAnd");
  EXPECT_EQ(tags(go.conditions[26].fields), "044");
  EXPECT_EQ(go.conditions[27].kind_name(), "ConditionLogicalOr");
  EXPECT_EQ(go.actions[38].kind_name(), "EndDialog");
  EXPECT_TRUE(go.actions[38].fields.empty());
  EXPECT_EQ(go.actions[50].kind_name(), "EndGame");
  EXPECT_TRUE(go.actions[50].fields.empty());
  EXPECT_EQ(go.actions[16].kind_name(), "Talk");
  EXPECT_EQ(tags(go.actions[16].fields), "03325");
  const auto& talk = std::get<GdField::List>(go.actions[16].fields[4].value);
  EXPECT_TRUE(talk.wide);
  ASSERT_EQ(talk.items.size(), 2u);
  EXPECT_EQ(tags(talk.items[1]), "0332");
  EXPECT_EQ(go.actions[17].kind_name(), "FigureSpawn");
  EXPECT_EQ(tags(go.actions[17].fields), "0211101100005");
  EXPECT_FALSE(std::get<GdField::List>(go.actions[17].fields[12].value).wide);
  EXPECT_EQ(go.actions[53].kind_name(), "SpecialSetObject");
  EXPECT_EQ(tags(go.actions[53].fields), "5");
  EXPECT_EQ(tags(std::get<GdField::List>(go.actions[53].fields[0].value).items[0]), "1111");
  EXPECT_EQ((GdAction{59, {}}.kind_name()), "");

  // A copy is deep: changing a nested condition in it leaves the original.
  GdStateMachineTable copy = *t;
  EXPECT_EQ(copy, *t);
  auto& inner = std::get<GdField::Nested>(copy.entries[0].states[0].transitions[0].conditions[26].fields[1].value);
  inner.condition().kind = 2;
  EXPECT_NE(copy, *t);
  EXPECT_NE(copy.encode(), payload);
}

TEST(SaveStateMachines, SpecialSetObjectWithNoRecordsIsAnEmptyList) {
  const Bytes payload = one_transition(0, {}, 1, Builder().u32(54).u32(0).bytes);
  auto t = decode13(payload);
  ASSERT_TRUE(t.ok()) << t.error().display();
  const GdAction& a = t->entries[0].states[0].transitions[0].actions[0];
  ASSERT_EQ(a.fields.size(), 1u);
  const auto& list = std::get<GdField::List>(a.fields[0].value);
  EXPECT_TRUE(list.wide);
  EXPECT_TRUE(list.items.empty());
  EXPECT_EQ(t->encode(), payload);
}

TEST(SaveStateMachines, OnlyVersion13IsRead) {
  const Bytes well_formed(4, 0);
  for (std::uint16_t version : {12, 14}) {
    auto t = GdStateMachineTable::decode(well_formed, version);
    ASSERT_FALSE(t.ok());
    EXPECT_EQ(t.error().kind(), ErrorKind::Unsupported);
    EXPECT_EQ(t.error().context().size(), 1u);
    EXPECT_EQ(t.error().context()[0].rfind(
                  "the `0x1770` state-machine table is chunk version " + std::to_string(version) + "; ", 0),
              0u)
        << t.error().display();
  }
  // Before any byte is read.
  EXPECT_EQ(GdStateMachineTable::decode({}, 12).error().kind(), ErrorKind::Unsupported);
}

TEST(SaveStateMachines, CountsAreBoundedBeforeTheirElementsAreRead) {
  Bytes entries = Builder().u32(16'385).bytes;
  auto over = decode13(entries);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().kind(), ErrorKind::Limit);
  EXPECT_EQ(over.error().display(),
            "rw error [limit]: the payload declares 16385 state-machine entries at byte 0, above the 16384 ceiling");

  auto unfit = decode13(Builder().u32(3).zeros(36).bytes);
  ASSERT_FALSE(unfit.ok());
  EXPECT_EQ(unfit.error().kind(), ErrorKind::Parse);
  EXPECT_EQ(unfit.error().context()[0],
            "the payload declares 3 state-machine entries at byte 0 but only 36 bytes remain, at least 24 each");

  // The deeper counts, each with its offset and context.
  Builder spawn;
  spawn.u32(18);
  for (char f : std::string("021110110000")) {
    if (f == '0') spawn.u32(0);
    if (f == '1') spawn.u16(0);
    if (f == '2') spawn.u8(0);
  }
  const std::size_t spawn_count_at = 94 + spawn.bytes.size();  // the first action starts at byte 94
  spawn.u16(16'385);
  spawn.zeros(40'000);
  auto cells = decode13(one_transition(0, {}, 1, spawn.bytes));
  ASSERT_FALSE(cells.ok());
  EXPECT_EQ(cells.error().context(),
            (std::vector<std::string>{"the payload declares 16385 FigureSpawn cells at byte " +
                                          std::to_string(spawn_count_at) + ", above the 16384 ceiling",
                                      "action 0 of the transition", "transition 0 of the state",
                                      "state 0 of the state machine", "`0x1770` state-machine entry 0"}));

  auto talk = decode13(one_transition(0, {}, 1, Builder().u32(17).u32(0).text("").text("").u8(0).u32(2).zeros(21).bytes));
  ASSERT_FALSE(talk.ok());
  EXPECT_EQ(talk.error().context()[0],
            "the payload declares 2 Talk entries at byte 111 but only 21 bytes remain, at least 11 each");

  auto conditions = decode13(one_transition(16'385, {}, 0, {}));
  ASSERT_FALSE(conditions.ok());
  EXPECT_EQ(conditions.error().context()[0],
            "the payload declares 16385 conditions of one transition at byte 86, above the 16384 ceiling");
  EXPECT_EQ(conditions.error().context()[1], "transition 0 of the state");

  auto states = decode13(Builder().u32(1).zeros(16).text("").zeros(28).u32(2).zeros(12).bytes);
  ASSERT_FALSE(states.ok());
  EXPECT_EQ(states.error().context(),
            (std::vector<std::string>{
                "the payload declares 2 states of one state machine at byte 52 but only 12 bytes remain, at least "
                "12 each",
                "`0x1770` state-machine entry 0"}));
}

TEST(SaveStateMachines, ConditionsNestAtMost64Levels) {
  const Bytes deepest = one_transition(1, nested_condition(64), 0, {});
  auto ok = decode13(deepest);
  ASSERT_TRUE(ok.ok()) << ok.error().display();
  EXPECT_EQ(ok->encode(), deepest);

  auto deeper = decode13(one_transition(1, nested_condition(65), 0, {}));
  ASSERT_FALSE(deeper.ok());
  EXPECT_EQ(deeper.error().kind(), ErrorKind::Limit);
  EXPECT_EQ(deeper.error().context()[0], "a condition nests deeper than the 64 levels this reader allows");
  EXPECT_EQ(deeper.error().context()[1], "condition 0 of the transition");
}

TEST(SaveStateMachines, KindCodesOutsideTheVocabulariesFail) {
  // The first condition's code stands at byte 90 of these payloads, the
  // first action's at 94 when there is no condition.
  struct Case {
    bool action;
    std::uint32_t code;
  };
  for (const Case k : {Case{false, 0}, Case{false, 48}, Case{true, 0}, Case{true, 59}}) {
    const Bytes code = Builder().u32(k.code).bytes;
    const Bytes payload = k.action ? one_transition(0, {}, 1, code) : one_transition(1, code, 0, {});
    const std::size_t at = k.action ? 94 : 90;
    auto t = decode13(payload);
    ASSERT_FALSE(t.ok());
    EXPECT_EQ(t.error().kind(), ErrorKind::Parse);
    const std::string expected =
        k.action ? "action tag " + std::to_string(k.code) + " at byte " + std::to_string(at) +
                       " is outside the 1 \u2026 58 the dispatcher accepts"
                 : "condition tag " + std::to_string(k.code) + " at byte " + std::to_string(at) +
                       " is outside the 1 \u2026 47 the dispatcher accepts";
    EXPECT_EQ(t.error().context()[0], expected);
  }
}

TEST(SaveStateMachines, TrailingBytesFail) {
  Bytes payload = testkit::state_machine_table(1, 3);
  payload.push_back(0);
  EXPECT_EQ(outcome(payload),
            "rw error [parse]: the `0x1770` payload has 1 trailing bytes after the last state machine, so the layout "
            "does not close");
}

TEST(SaveStateMachines, FailuresCarryTheirPlaceInnermostFirst) {
  // Entries 0 to 3 are empty machines; entry 4 has one state with two
  // transitions, the second of which has three actions, the third cut short.
  Builder b;
  b.u32(5);
  for (std::uint32_t i = 0; i < 4; ++i) empty_machine(b, i);
  b.u32(0).u32(0).u32(4).u32(0).text("m4");
  for (int i = 0; i < 7; ++i) b.u32(0);
  b.u32(1).text("s").u32(0).u32(2);
  b.text("t0").u32(0).u32(0).u32(0).u32(0);
  b.text("t1").u32(0).u32(0).u32(0).u32(3);
  b.u32(13).u32(1);  // FigureVanish
  b.u32(39);         // EndDialog
  b.u32(13);         // FigureVanish without its value
  auto t = decode13(b.bytes);
  ASSERT_FALSE(t.ok());
  const auto& lines = t.error().context();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
            (std::vector<std::string>{"action 2 of the transition", "transition 1 of the state",
                                      "state 0 of the state machine", "`0x1770` state-machine entry 4"}));

  // A name that runs short says which name.
  Builder name;
  name.u32(1).zeros(16).u32(1000).zeros(20);
  EXPECT_EQ(decode13(name.bytes).error().context().back(), "`0x1770` state-machine entry 0");
  EXPECT_EQ(decode13(name.bytes).error().context().end()[-2], "the state-machine name");
}

}  // namespace
}  // namespace rw_save
