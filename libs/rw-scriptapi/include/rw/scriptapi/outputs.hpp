// Commands that the pump's actions leave for the running match: changes to
// things the script host does not own (on-screen texts, the log, the minimap,
// sounds, the end of the game, map objects and buildings, goods, the clan AI,
// animations). `x` and `y` are a map cell.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "rw/core/debug.hpp"

namespace rw_scriptapi {

namespace outputs {

struct InfoText {
  std::string tag;
  std::string text;
  std::uint32_t colour = 0;
  bool clear_after_speech = false;
  bool operator==(const InfoText&) const = default;
};
RW_DEBUG_RECORD(InfoText, tag, text, colour, clear_after_speech)

struct Log {
  std::uint32_t npc = 0;
  std::string text;
  bool operator==(const Log&) const = default;
};
RW_DEBUG_RECORD(Log, npc, text)

struct MinimapAlert {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint32_t kind = 0;
  bool operator==(const MinimapAlert&) const = default;
};
RW_DEBUG_RECORD(MinimapAlert, x, y, kind)

struct UiSound {
  std::uint32_t npc = 0;
  std::uint32_t sound = 0;
  bool operator==(const UiSound&) const = default;
};
RW_DEBUG_RECORD(UiSound, npc, sound)

struct EndGame {
  bool operator==(const EndGame&) const = default;
};
RW_DEBUG_RECORD(EndGame)

struct Reveal {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint16_t range = 0;
  bool operator==(const Reveal&) const = default;
};
RW_DEBUG_RECORD(Reveal, x, y, range)

struct BindPoint {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  bool operator==(const BindPoint&) const = default;
};
RW_DEBUG_RECORD(BindPoint, x, y)

struct ChangeObject {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint16_t object = 0;
  std::uint16_t angle = 0;
  bool change_angle = false;
  bool operator==(const ChangeObject&) const = default;
};
RW_DEBUG_RECORD(ChangeObject, x, y, object, angle, change_angle)

struct SetObject {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint16_t object = 0;
  std::uint16_t angle = 0;
  bool delete_ = false;
  bool kill = false;
  bool operator==(const SetObject&) const = default;
};

struct SpecialSetObject {
  std::vector<std::array<std::uint16_t, 4>> objects;
  bool operator==(const SpecialSetObject&) const = default;
};
RW_DEBUG_RECORD(SpecialSetObject, objects)

struct TransferResource {
  std::uint32_t resource = 0;
  std::uint32_t amount = 0;
  std::uint32_t pool = 0;
  std::uint32_t flag = 0;
  bool operator==(const TransferResource&) const = default;
};
RW_DEBUG_RECORD(TransferResource, resource, amount, pool, flag)

struct ChangeBuildingOwner {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  bool operator==(const ChangeBuildingOwner&) const = default;
};
RW_DEBUG_RECORD(ChangeBuildingOwner, x, y)

struct BuildingChangeRace {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint32_t race = 0;
  bool operator==(const BuildingChangeRace&) const = default;
};
RW_DEBUG_RECORD(BuildingChangeRace, x, y, race)

struct AiChangeGoal {
  std::uint32_t clan = 0;
  std::uint32_t goal = 0;
  bool operator==(const AiChangeGoal&) const = default;
};
RW_DEBUG_RECORD(AiChangeGoal, clan, goal)

struct AttackWave {
  std::uint32_t source_race = 0;
  std::uint32_t target_race = 0;
  std::uint32_t percent = 0;
  bool operator==(const AttackWave&) const = default;
};
RW_DEBUG_RECORD(AttackWave, source_race, target_race, percent)

struct AnimType {
  std::uint32_t npc = 0;
  std::uint32_t kind = 0;
  bool operator==(const AnimType&) const = default;
};
RW_DEBUG_RECORD(AnimType, npc, kind)

// `delete` is a keyword, so SetObject's field list is written out by hand.
template <class Out>
void debug_fmt(Out& out, const SetObject& v) {
  rw_core::debug::Struct<Out>(out, "SetObject")
      .field("x", v.x)
      .field("y", v.y)
      .field("object", v.object)
      .field("angle", v.angle)
      .field("delete", v.delete_)
      .field("kill", v.kill)
      .finish();
}

}  // namespace outputs

// The variants in their fixed order: the index is the command's number.
using ScriptOut =
    std::variant<outputs::InfoText, outputs::Log, outputs::MinimapAlert, outputs::UiSound, outputs::EndGame,
                 outputs::Reveal, outputs::BindPoint, outputs::ChangeObject, outputs::SetObject,
                 outputs::SpecialSetObject, outputs::TransferResource, outputs::ChangeBuildingOwner,
                 outputs::BuildingChangeRace, outputs::AiChangeGoal, outputs::AttackWave, outputs::AnimType>;

// The diagnostic print: "EndGame", "BindPoint { x: 12, y: 34 }", ...
std::string debug_text(const ScriptOut& out);

}  // namespace rw_scriptapi
