#include "rw/save/statemachine.hpp"

#include <algorithm>

#include "rw/core/text.hpp"
#include "util/bytes.hpp"

namespace rw_save {

using rw_core::cat;
using rw_io::Cursor;

// ---- Fields ----------------------------------------------------------------

GdField::Nested::Nested(GdCondition condition) : condition_(std::make_unique<GdCondition>(std::move(condition))) {}
GdField::Nested::Nested(const Nested& other)
    : condition_(other.condition_ ? std::make_unique<GdCondition>(*other.condition_) : nullptr) {}
GdField::Nested::Nested(Nested&&) noexcept = default;
GdField::Nested& GdField::Nested::operator=(const Nested& other) {
  if (this != &other) condition_ = other.condition_ ? std::make_unique<GdCondition>(*other.condition_) : nullptr;
  return *this;
}
GdField::Nested& GdField::Nested::operator=(Nested&&) noexcept = default;
GdField::Nested::~Nested() = default;

bool GdField::Nested::operator==(const Nested& other) const {
  if (!condition_ || !other.condition_) return condition_ == other.condition_;
  return *condition_ == *other.condition_;
}

bool GdField::List::operator==(const List& other) const { return wide == other.wide && items == other.items; }

namespace {

// ---- Vocabularies ----------------------------------------------------------

// A kind of condition or action: its code, its name and the pattern of its
// fields after the code, one digit per field (0 u32, 1 u16, 2 u8, 3 text).
struct Kind {
  std::uint32_t code;
  std::string_view name;
  std::string_view pattern;
};

// The two logical conditions: after their pattern, two nested conditions.
constexpr std::uint32_t kLogicalAnd = 27;
constexpr std::uint32_t kLogicalOr = 28;

constexpr Kind kConditionKinds[] = {
    {1, "FigureDeadEvent", "000"},
    {2, "AvatarHasLevel", "0000"},
    {3, "BuildingInRangeCircle", "0011100"},
    {4, "EnemyUnitInRangeCircle", "0011100"},
    {5, "PlayerFigureInRangeCircle", "001110"},
    {6, "PlayerHasBuiltBuilding", "000000"},
    {7, "PlayerHasResource", "000000"},
    {8, "FigureInRangeCircle", "000111"},
    {9, "FigureNotInRangeCircle", "000111"},
    {10, "FigureAlive", "000"},
    {11, "FigureJob", "0000"},
    {12, "DbVariable", "003203200"},
    {13, "DbTimeElapsed", "00300"},
    {14, "DialogBegin", "000"},
    {15, "DialogAnswer", "0000"},
    {16, "DialogEnd", "000"},
    {17, "InventoryLookup", "001020"},
    {18, "QuestBookLookup", "0000"},
    {19, "TimeOfDay", "0000"},
    {20, "ClanMember", "0020"},
    {21, "ClanLevel", "0020"},
    {22, "PlayerCashRequest", "000"},
    {23, "FigureHasAggro", "0000"},
    {24, "FigureInRangeNpc", "00001"},
    {25, "FigureHasHealth", "0002"},
    {26, "MonumentOccupied", "00111"},
    {kLogicalAnd, "ConditionLogicalAnd", "0"},
    {kLogicalOr, "ConditionLogicalOr", "0"},
    {29, "PlayerHasAttrib", "00000"},
    {30, "PlayerHasSkill", "00000"},
    {31, "RTSUnitExists", "00000"},
    {32, "IsInventoryOpen", "000"},
    {33, "IsIsoView", "00"},
    {34, "IsNpcSelected", "000"},
    {35, "IsMonumentSelected", "00112"},
    {36, "IsSpellMemorized", "001"},
    {37, "IsMeleeAbilityActive", "000"},
    {38, "IsBuildingSelected", "002112"},
    {39, "IsUnitLimit", "00212"},
    {40, "AdvancementLookUp", "00112"},
    {41, "IsSpeechPlaying", "00"},
    {42, "IsInfoTextActive", "00"},
    {43, "AvatarLocalTeleport", "00"},
    {44, "IsCreoActive", "000"},
    {45, "ObjectExistXY", "00001"},
    {46, "FigureHasMana", "0002"},
    {47, "FigureIsDominated", "000"},
};

// The three list actions: after their pattern, a counted list of items.
constexpr std::uint32_t kTalk = 17;
constexpr std::uint32_t kFigureSpawn = 18;
constexpr std::uint32_t kSpecialSetObject = 54;

constexpr Kind kActionKinds[] = {
    {1, "DbVariableSet", "32300"},
    {2, "DbVariableModify", "3020"},
    {3, "AiChangeGoal", "22"},
    {4, "AttackWave", "222"},
    {5, "ChangeObject", "11110"},
    {6, "ClanAttack", "12112"},
    {7, "FigureCastSpell", "010211"},
    {8, "FigureChangeEquip", "011"},
    {9, "FigureChangeOwner", "01"},
    {10, "FigureChangeUnit", "010"},
    {11, "FigureAttack", "110"},
    {12, "FigureGoto", "011100"},
    {13, "FigureVanish", "0"},
    {14, "SetDirection", "0002"},
    {15, "SetEffect", "211111"},
    {16, "StopEffect", "2111"},
    {kTalk, "Talk", "0332"},
    {kFigureSpawn, "FigureSpawn", "021110110000"},
    {19, "DbSetTimestamp", "30"},
    {20, "FigureFollow", "000"},
    {21, "FigureSetAnimType", "02"},
    {22, "FigureSetDialogFlag", "00"},
    {23, "QuestBegin", "00"},
    {24, "QuestSolve", "00"},
    {25, "QuestChangeState", "00"},
    {26, "TransferItem", "01121"},
    {27, "TransferMoney", "02"},
    {28, "TransferXP", "02"},
    {29, "FigureStop", "0"},
    {30, "ExecuteCameraScript", "3"},
    {31, "FigureChangeRace", "02"},
    {32, "FigureSetTalkingFlag", "00"},
    {33, "FigureClearDialogFlag", "0"},
    {34, "LogString", "3"},
    {35, "TransferResource", "2122"},
    {36, "RevealUnExplored", "111"},
    {37, "CutScene", "0"},
    {38, "CutSceneText", "0332"},
    {39, "EndDialog", ""},
    {40, "SetObject", "111100"},
    {41, "RemoveTransition", "33"},
    {42, "ChangeBuildingOwner", "11"},
    {43, "InterferenceText", "03320"},
    {44, "InfoText", "3320"},
    {45, "FigureSetHealth", "010"},
    {46, "SetMinimapAlert", "111"},
    {47, "FigureSetFreezeFlag", "00"},
    {48, "FigureSetVIP", "00"},
    {49, "FigureHoldPosition", "00"},
    {50, "DbVariableReset", "30"},
    {51, "EndGame", ""},
    {52, "KillNpc", "0"},
    {53, "AddBindPoint", "11"},
    {kSpecialSetObject, "SpecialSetObject", ""},
    {55, "BuildingChangeRace", "112"},
    {56, "AvatarTeleport", "11"},
    {57, "FigureSetMana", "010"},
    {58, "UISoundEvent", "0"},
};

// Each table is indexed by code - 1.
template <std::size_t N>
constexpr bool in_code_order(const Kind (&kinds)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    if (kinds[i].code != i + 1) return false;
  return true;
}
static_assert(in_code_order(kConditionKinds) && std::size(kConditionKinds) == 47);
static_assert(in_code_order(kActionKinds) && std::size(kActionKinds) == 58);

template <std::size_t N>
const Kind* kind_of(const Kind (&kinds)[N], std::uint32_t code) {
  return code >= 1 && code <= N ? &kinds[code - 1] : nullptr;
}

// ---- Bounds ----------------------------------------------------------------

constexpr std::uint32_t kMaxEntries = 16'384;
constexpr std::uint32_t kMaxStates = 65'536;
constexpr std::uint32_t kMaxTransitions = 65'536;
constexpr std::uint32_t kMaxConditions = 16'384;
constexpr std::uint32_t kMaxActions = 16'384;
constexpr std::uint32_t kMaxListItems = 16'384;
constexpr unsigned kMaxNesting = 64;

// First allocations of a list, whatever its declared count.
constexpr std::uint32_t kFirstEntries = 1024;
constexpr std::uint32_t kFirstStates = 256;
constexpr std::uint32_t kFirstTransitions = 256;
constexpr std::uint32_t kFirstItems = 128;

template <class T>
void reserve_first(std::vector<T>& list, std::uint32_t count, std::uint32_t cap) {
  list.reserve(std::min(count, cap));
}

// A count read at `at`, with `left` payload bytes after it: above `max` is a
// limit error; more elements of at least `least` bytes than can fit is a
// parse error.
Status bound(std::uint32_t count, std::uint32_t max, std::size_t least, std::string_view what, std::size_t at,
             std::size_t left) {
  if (count > max)
    return Error(ErrorKind::Limit,
                 cat("the payload declares ", count, " ", what, " at byte ", at, ", above the ", max, " ceiling"));
  if (count > left / least)
    return Error(ErrorKind::Parse, cat("the payload declares ", count, " ", what, " at byte ", at, " but only ", left,
                                       " bytes remain, at least ", least, " each"));
  return {};
}

Result<std::uint32_t> bounded_count(Cursor& c, std::uint32_t max, std::size_t least, std::string_view what) {
  const std::size_t at = c.pos();
  RW_TRY_ASSIGN(std::uint32_t count, c.u32());
  RW_TRY(bound(count, max, least, what, at, c.remaining()));
  return count;
}

Result<std::uint32_t> bounded_half_count(Cursor& c, std::uint32_t max, std::size_t least, std::string_view what) {
  const std::size_t at = c.pos();
  RW_TRY_ASSIGN(std::uint16_t count, c.u16());
  RW_TRY(bound(count, max, least, what, at, c.remaining()));
  return std::uint32_t{count};
}

// A failure of `r` gains the line that `line()` makes.
template <class T, class Line>
Result<T> within(Result<T> r, Line&& line) {
  if (!r.ok()) return std::move(r).error().context(line());
  return r;
}

// ---- Reading ---------------------------------------------------------------

// The offset of a kind code just read.
std::size_t code_at(const Cursor& c) { return c.pos() >= 4 ? c.pos() - 4 : 0; }

Status read_fields(Cursor& c, std::string_view pattern, std::vector<GdField>& fields) {
  for (char code : pattern) {
    switch (code) {
      case '0': {
        RW_TRY_ASSIGN(std::uint32_t v, c.u32());
        fields.push_back(GdField{GdField::U32{v}});
        break;
      }
      case '1': {
        RW_TRY_ASSIGN(std::uint16_t v, c.u16());
        fields.push_back(GdField{GdField::U16{v}});
        break;
      }
      case '2': {
        RW_TRY_ASSIGN(std::uint8_t v, c.u8());
        fields.push_back(GdField{GdField::U8{v}});
        break;
      }
      default: {
        RW_TRY_ASSIGN(WStr v, WStr::read(c));
        fields.push_back(GdField{GdField::Text{std::move(v)}});
        break;
      }
    }
  }
  return {};
}

Result<GdCondition> read_condition(Cursor& c, unsigned depth) {
  if (depth > kMaxNesting)
    return Error(ErrorKind::Limit, cat("a condition nests deeper than the ", kMaxNesting, " levels this reader allows"));
  RW_TRY_ASSIGN(std::uint32_t code, c.u32());
  const Kind* kind = kind_of(kConditionKinds, code);
  if (kind == nullptr)
    return Error(ErrorKind::Parse, cat("condition tag ", code, " at byte ", code_at(c),
                                       " is outside the 1 \u2026 47 the dispatcher accepts"));
  GdCondition out{code, {}};
  const bool logical = code == kLogicalAnd || code == kLogicalOr;
  out.fields.reserve(kind->pattern.size() + (logical ? 2 : 0));
  RW_TRY(read_fields(c, kind->pattern, out.fields));
  if (logical) {
    for (int k = 0; k < 2; ++k) {
      RW_TRY_ASSIGN(GdCondition inner, read_condition(c, depth + 1));
      out.fields.push_back(GdField{GdField::Nested(std::move(inner))});
    }
  }
  return out;
}

// The counted items of a list action, each of the fields of `item`.
Result<GdField> read_list(Cursor& c, bool wide, std::size_t least, std::string_view what, std::string_view item) {
  std::uint32_t count = 0;
  if (wide) {
    RW_TRY_ASSIGN(count, bounded_count(c, kMaxListItems, least, what));
  } else {
    RW_TRY_ASSIGN(count, bounded_half_count(c, kMaxListItems, least, what));
  }
  GdField::List list{wide, {}};
  reserve_first(list.items, count, kFirstItems);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::vector<GdField> fields;
    fields.reserve(item.size());
    RW_TRY(read_fields(c, item, fields));
    list.items.push_back(std::move(fields));
  }
  return GdField{std::move(list)};
}

Result<GdAction> read_action(Cursor& c) {
  RW_TRY_ASSIGN(std::uint32_t code, c.u32());
  const Kind* kind = kind_of(kActionKinds, code);
  if (kind == nullptr)
    return Error(ErrorKind::Parse, cat("action tag ", code, " at byte ", code_at(c),
                                       " is outside the 1 \u2026 58 the dispatcher accepts"));
  GdAction out{code, {}};
  out.fields.reserve(kind->pattern.size() + 1);
  RW_TRY(read_fields(c, kind->pattern, out.fields));
  if (code == kTalk) {
    RW_TRY_ASSIGN(GdField list, read_list(c, true, 11, "Talk entries", "0332"));
    out.fields.push_back(std::move(list));
  } else if (code == kFigureSpawn) {
    RW_TRY_ASSIGN(GdField list, read_list(c, false, 2, "FigureSpawn cells", "1"));
    out.fields.push_back(std::move(list));
  } else if (code == kSpecialSetObject) {
    RW_TRY_ASSIGN(GdField list, read_list(c, true, 8, "SpecialSetObject records", "1111"));
    out.fields.push_back(std::move(list));
  }
  return out;
}

Result<GdTransition> read_transition(Cursor& c) {
  GdTransition t;
  RW_TRY_ASSIGN(t.name, within(WStr::read(c), [] { return "the transition name"; }));
  RW_TRY_ASSIGN(t.words[0], c.u32());
  RW_TRY_ASSIGN(t.words[1], c.u32());
  RW_TRY_ASSIGN(std::uint32_t conditions, bounded_count(c, kMaxConditions, 4, "conditions of one transition"));
  reserve_first(t.conditions, conditions, kFirstItems);
  for (std::uint32_t i = 0; i < conditions; ++i) {
    RW_TRY_ASSIGN(GdCondition k, within(read_condition(c, 0), [i] { return cat("condition ", i, " of the transition"); }));
    t.conditions.push_back(std::move(k));
  }
  RW_TRY_ASSIGN(std::uint32_t actions, bounded_count(c, kMaxActions, 4, "actions of one transition"));
  reserve_first(t.actions, actions, kFirstItems);
  for (std::uint32_t i = 0; i < actions; ++i) {
    RW_TRY_ASSIGN(GdAction a, within(read_action(c), [i] { return cat("action ", i, " of the transition"); }));
    t.actions.push_back(std::move(a));
  }
  return t;
}

Result<GdState> read_state(Cursor& c) {
  GdState s;
  RW_TRY_ASSIGN(s.name, within(WStr::read(c), [] { return "the state name"; }));
  RW_TRY_ASSIGN(s.value, c.u32());
  RW_TRY_ASSIGN(std::uint32_t count, bounded_count(c, kMaxTransitions, 20, "transitions of one state"));
  reserve_first(s.transitions, count, kFirstTransitions);
  for (std::uint32_t i = 0; i < count; ++i) {
    RW_TRY_ASSIGN(GdTransition t, within(read_transition(c), [i] { return cat("transition ", i, " of the state"); }));
    s.transitions.push_back(std::move(t));
  }
  return s;
}

Result<GdStateMachineEntry> read_machine(Cursor& c) {
  GdStateMachineEntry e;
  for (std::uint32_t& w : e.head) {
    RW_TRY_ASSIGN(w, c.u32());
  }
  RW_TRY_ASSIGN(e.name, within(WStr::read(c), [] { return "the state-machine name"; }));
  for (std::uint32_t& w : e.tail) {
    RW_TRY_ASSIGN(w, c.u32());
  }
  RW_TRY_ASSIGN(std::uint32_t count, bounded_count(c, kMaxStates, 12, "states of one state machine"));
  reserve_first(e.states, count, kFirstStates);
  for (std::uint32_t i = 0; i < count; ++i) {
    RW_TRY_ASSIGN(GdState s, within(read_state(c), [i] { return cat("state ", i, " of the state machine"); }));
    e.states.push_back(std::move(s));
  }
  return e;
}

// ---- Writing ---------------------------------------------------------------

void encode_fields(Bytes& out, const std::vector<GdField>& fields);

void encode_field(Bytes& out, const GdField& field) {
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, GdField::U32>) {
          util::put_u32(out, v.value);
        } else if constexpr (std::is_same_v<V, GdField::U16>) {
          util::put_u16(out, v.value);
        } else if constexpr (std::is_same_v<V, GdField::U8>) {
          util::put_u8(out, v.value);
        } else if constexpr (std::is_same_v<V, GdField::Text>) {
          util::put_units(out, v.value.units);
        } else if constexpr (std::is_same_v<V, GdField::Nested>) {
          util::put_u32(out, v.condition().kind);
          encode_fields(out, v.condition().fields);
        } else {
          if (v.wide) {
            util::put_u32(out, static_cast<std::uint32_t>(v.items.size()));
          } else {
            util::put_u16(out, static_cast<std::uint16_t>(v.items.size()));
          }
          for (const auto& item : v.items) encode_fields(out, item);
        }
      },
      field.value);
}

void encode_fields(Bytes& out, const std::vector<GdField>& fields) {
  for (const GdField& f : fields) encode_field(out, f);
}

template <class Item>
void put_count(Bytes& out, const std::vector<Item>& items) {
  util::put_u32(out, static_cast<std::uint32_t>(items.size()));
}

}  // namespace

std::string_view GdCondition::kind_name() const noexcept {
  const Kind* k = kind_of(kConditionKinds, kind);
  return k ? k->name : std::string_view();
}

std::string_view GdAction::kind_name() const noexcept {
  const Kind* k = kind_of(kActionKinds, kind);
  return k ? k->name : std::string_view();
}

Result<GdStateMachineTable> GdStateMachineTable::decode(ByteView payload, std::uint16_t version) {
  if (version != kStateMachineVersion)
    return Error(ErrorKind::Unsupported,
                 cat("the `0x1770` state-machine table is chunk version ", version, "; only version ",
                     kStateMachineVersion, ", the version the writer emits, is decoded"));
  Cursor c(payload);
  GdStateMachineTable table;
  RW_TRY_ASSIGN(std::uint32_t count, bounded_count(c, kMaxEntries, 24, "state-machine entries"));
  reserve_first(table.entries, count, kFirstEntries);
  for (std::uint32_t i = 0; i < count; ++i) {
    RW_TRY_ASSIGN(GdStateMachineEntry e,
                  within(read_machine(c), [i] { return cat("`0x1770` state-machine entry ", i); }));
    table.entries.push_back(std::move(e));
  }
  if (c.remaining() != 0)
    return Error(ErrorKind::Parse, cat("the `0x1770` payload has ", c.remaining(),
                                       " trailing bytes after the last state machine, so the layout does not close"));
  return table;
}

Bytes GdStateMachineTable::encode() const {
  Bytes out;
  put_count(out, entries);
  for (const GdStateMachineEntry& e : entries) {
    for (std::uint32_t w : e.head) util::put_u32(out, w);
    util::put_units(out, e.name.units);
    for (std::uint32_t w : e.tail) util::put_u32(out, w);
    put_count(out, e.states);
    for (const GdState& s : e.states) {
      util::put_units(out, s.name.units);
      util::put_u32(out, s.value);
      put_count(out, s.transitions);
      for (const GdTransition& t : s.transitions) {
        util::put_units(out, t.name.units);
        util::put_u32(out, t.words[0]);
        util::put_u32(out, t.words[1]);
        put_count(out, t.conditions);
        for (const GdCondition& k : t.conditions) {
          util::put_u32(out, k.kind);
          encode_fields(out, k.fields);
        }
        put_count(out, t.actions);
        for (const GdAction& a : t.actions) {
          util::put_u32(out, a.kind);
          encode_fields(out, a.fields);
        }
      }
    }
  }
  return out;
}

}  // namespace rw_save
