#include "rw/scriptapi/persist.hpp"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>

#include "util/convert.hpp"

namespace rw_scriptapi::persist {

namespace {

using rw_save::GdField;

// The class table, in its fixed row order: names are looked up in this order.
constexpr Step kSteps[] = {
    // FigureDeadEvent
    {Op::Int, 0, 0, 0},
    // BuildingInRangeCircle
    {Op::Short, 2, 0, 0},
    {Op::Short, 0, 0, 0},
    {Op::Short, 1, 0, 0},
    {Op::Int, 3, 0, 0},
    {Op::Int, 4, 0, 0},
    // EnemyUnitInRangeCircle
    {Op::Short, 2, 0, 0},
    {Op::Short, 0, 0, 0},
    {Op::Short, 1, 0, 0},
    {Op::Int, 4, 0, 0},
    {Op::Int, 3, 0, 0},
    // AvatarHasLevel
    {Op::Int, 0, 0, 0},
    {Op::Int, 1, 0, 0},
    // FigureNotInRangeCircle
    {Op::Int, 0, 0, 0},
    {Op::Short, 1, 0, 0},
    {Op::Short, 2, 0, 0},
    {Op::Short, 3, 0, 0},
    // FigureChangeEquip
    {Op::Int, 0, 0, 0},
    {Op::Short, 1, 0, 0},
    {Op::Short, 2, 0, 0},
    // QuestChangeState
    {Op::Int, 0, 0, 0},
    {Op::Int, 1, 0, 0},
    // PlayerHasResource
    {Op::Int, 0, 0, 0},
    {Op::Int, 2, 0, 0},
    {Op::Int, 3, 0, 0},
    {Op::Int, 1, 0, 0},
    // PlayerFigureInRangeCircle
    {Op::Short, 2, 0, 0},
    {Op::Short, 0, 0, 0},
    {Op::Short, 1, 0, 0},
    {Op::Int, 3, 0, 0},
    // FigureInRangeCircle
    {Op::Int, 0, 0, 0},
    {Op::Short, 1, 0, 0},
    {Op::Short, 2, 0, 0},
    {Op::Short, 3, 0, 0},
    // FigureAlive
    {Op::Int, 0, 0, 0},
    // FigureJob
    {Op::NpcOrOwn, 0, 0, 0},
    {Op::Int, 1, 0, 0},
    // DbVariable
    {Op::Text, 0, 0, 0},
    {Op::VarKind, 2, 0, 0},
    {Op::VarInt, 2, 0, 0},
    {Op::VarText, 2, 0, 0},
    {Op::ByteOr, 3, 0, 0},
    {Op::Int, 1, 0, 0},
    {Op::IntOr, 4, 0, 1},
    // DbTimeElapsed
    {Op::Text, 0, 0, 0},
    {Op::Int, 1, 0, 0},
    {Op::Int, 2, 0, 0},
    // DialogBegin
    {Op::Int, 0, 0, 0},
    // DialogAnswer
    {Op::Int, 0, 0, 0},
    {Op::Int, 1, 0, 0},
    // DialogEnd
    {Op::Int, 0, 0, 0},
    // InventoryLookup
    {Op::Short, 0, 0, 0},
    {Op::IntOr, 1, 0, 1},
    {Op::Byte, 2, 0, 0},
    {Op::IntOr, 3, 0, 1},
    // QuestBookLookup
    {Op::Int, 0, 0, 0},
    {Op::Int, 1, 0, 0},
    // TimeOfDay
    {Op::Float, 0, 0, 0},
    {Op::Float, 1, 0, 0},
    // ClanMember
    {Op::Byte, 0, 0, 0},
    {Op::Int, 1, 0, 0},
    // ClanLevel
    {Op::Byte, 0, 0, 0},
    {Op::Int, 1, 0, 0},
    // FigureHasAggro
    {Op::NpcOrOwn, 0, 0, 0},
    {Op::Const, 0, 0, 0},
    // FigureInRangeNpc
    {Op::Int, 0, 0, 0},
    {Op::Int, 1, 0, 0},
    {Op::Short, 2, 0, 0},
    // FigureHasHealth
    {Op::Int, 0, 0, 0},
    {Op::Byte, 1, 0, 0},
    // MonumentOccupied
    {Op::Short, 0, 0, 0},
    {Op::Short, 1, 0, 0},
    {Op::Short, 2, 0, 0},
    // IsSpeechPlaying
    // FigureIsDominated
    {Op::Int, 0, 0, 0},
    // PlayerHasBuiltBuilding
    {Op::Int, 0, 0, 0},
    {Op::Int, 1, 0, 0},
    {Op::Int, 2, 0, 0},
    {Op::Int, 3, 0, 0},
    // PlayerCashRequest
    {Op::Int, 0, 0, 0},
    // PlayerHasSkill
    {Op::Int, 0, 0, 0},
    {Op::Int, 1, 0, 0},
    {Op::Int, 2, 0, 0},
    // RTSUnitExists
    {Op::Int, 0, 0, 0},
    {Op::Int, 1, 0, 0},
    {Op::Int, 2, 0, 0},
    // IsInventoryOpen
    {Op::Int, 0, 0, 0},
    // IsIsoView
    // IsNpcSelected
    {Op::Int, 0, 0, 0},
    // IsMonumentSelected
    {Op::Short, 0, 0, 0},
    {Op::Short, 1, 0, 0},
    {Op::Byte, 2, 0, 0},
    // IsSpellMemorized
    {Op::Short, 0, 0, 0},
    // IsMeleeAbilityActive
    {Op::Int, 0, 0, 0},
    // IsBuildingSelected
    {Op::Byte, 0, 0, 0},
    {Op::Short, 1, 0, 0},
    {Op::Short, 2, 0, 0},
    {Op::Byte, 3, 0, 0},
    // IsUnitLimit
    {Op::Byte, 0, 0, 0},
    {Op::Short, 1, 0, 0},
    {Op::Byte, 2, 0, 0},
    // AdvancementLookUp
    {Op::Short, 0, 0, 0},
    {Op::Short, 1, 0, 0},
    {Op::Byte, 2, 0, 0},
    // ObjectExistXY
    {Op::Int, 0, 0, 0},
    {Op::Int, 1, 0, 0},
    {Op::Short, 2, 0, 0},
    // IsInfoTextActive
    // AvatarLocalTeleport
    // IsCreoActive
    {Op::Int, 0, 0, 0},
    // FigureHasMana
    {Op::Int, 0, 0, 0},
    {Op::Byte, 1, 0, 0},
    // DbVariableSet
    {Op::Text, 0, 0, 0},
    {Op::VarKind, 2, 0, 0},
    {Op::VarText, 2, 0, 0},
    {Op::VarInt, 2, 0, 0},
    {Op::IntOr, 1, 0, 0},
    // DbVariableModify
    {Op::Text, 0, 0, 0},
    {Op::Int, 1, 0, 0},
    {Op::Byte, 2, 0, 0},
    {Op::Signed, 3, 0, 0},
    // ChangeObject
    {Op::Short, 0, 0, 0},
    {Op::Short, 1, 0, 0},
    {Op::Short, 2, 0, 0},
    {Op::Short, 3, 0, 0},
    {Op::Int, 4, 0, 0},
    // FigureCastSpell
    {Op::Int, 0, 0, 0},
    {Op::Short, 1, 0, 0},
    {Op::Int, 2, 0, 0},
    {Op::Byte, 3, 0, 0},
    {Op::Short, 4, 0, 0},
    {Op::Short, 5, 0, 0},
    // FigureChangeOwner
    {Op::Int, 0, 0, 0},
    {Op::Short, 1, 0, 0},
    // FigureChangeUnit
    {Op::Int, 0, 0, 0},
    {Op::Short, 1, 0, 0},
    {Op::Int, 2, 0, 0},
    // FigureAttack
    {Op::Short, 0, 0, 0},
    {Op::Short, 1, 0, 0},
    {Op::Int, 2, 0, 0},
    // FigureGoto
    {Op::Int, 0, 0, 0},
    {Op::Short, 1, 0, 0},
    {Op::Short, 2, 0, 0},
    {Op::Short, 3, 0, 0},
    {Op::Int, 4, 0, 0},
    {Op::Int, 5, 0, 0},
    // FigureVanish
    {Op::Int, 0, 0, 0},
    // SetDirection
    {Op::Int, 0, 0, 0},
    {Op::Int, 1, 0, 0},
    {Op::Int, 2, 0, 0},
    {Op::Byte, 3, 0, 0},
    // SetEffect
    {Op::Byte, 0, 0, 0},
    {Op::Short, 1, 0, 0},
    {Op::Short, 2, 0, 0},
    {Op::Short, 3, 0, 0},
    {Op::Short, 4, 0, 0},
    {Op::Scaled, 5, 0, 100},
    // StopEffect
    {Op::Byte, 0, 0, 0},
    {Op::Short, 1, 0, 0},
    {Op::Short, 2, 0, 0},
    {Op::Short, 3, 0, 0},
    // Talk
    {Op::Talk, 0, 0, 0},
    // FigureSpawn
    {Op::Int, 0, 0, 0},
    {Op::Byte, 6, 0, 0},
    {Op::Short, 1, 0, 0},
    {Op::Short, 2, 0, 0},
    {Op::Short, 5, 0, 0},
    {Op::Int, 7, 0, 0},
    {Op::Short, 3, 0, 0},
    {Op::Short, 8, 0, 0},
    {Op::Int, 9, 0, 0},
    {Op::Signed, 4, 0, 0},
    {Op::Int, 10, 0, 0},
    {Op::Const, 0, 0, 0},
    {Op::UnitList, 0, 0, 0},
    // DbSetTimestamp
    {Op::Text, 0, 0, 0},
    {Op::Int, 1, 0, 0},
    // FigureFollow
    {Op::NpcOrOwn, 0, 0, 0},
    {Op::Int, 1, 0, 0},
    {Op::Int, 2, 0, 0},
    // FigureSetDialogFlag
    {Op::Int, 0, 0, 0},
    {Op::Int, 1, 0, 0},
    // QuestBegin
    {Op::Int, 0, 0, 0},
    {Op::Int, 1, 0, 0},
    // QuestSolve
    {Op::Int, 0, 0, 0},
    {Op::Int, 1, 0, 0},
    // TransferItem
    {Op::Const, 0, 0, 0},
    {Op::Short, 0, 0, 0},
    {Op::Short, 1, 0, 0},
    {Op::ItemFlags, 0, 0, 0},
    {Op::Short, 3, 0, 0},
    // TransferMoney
    {Op::Int, 0, 0, 0},
    {Op::Byte, 1, 0, 0},
    // TransferXP
    {Op::Int, 0, 0, 0},
    {Op::Byte, 1, 0, 0},
    // FigureStop
    {Op::Int, 0, 0, 0},
    // ExecuteCameraScript
    {Op::Text, 0, 0, 0},
    // FigureChangeRace
    {Op::NpcOrOwn, 0, 0, 0},
    {Op::Byte, 1, 0, 0},
    // FigureSetTalkingFlag
    {Op::Int, 0, 0, 0},
    {Op::Int, 1, 0, 0},
    // FigureClearDialogFlag
    {Op::NpcOrOwn, 0, 0, 0},
    // RevealUnExplored
    {Op::Short, 0, 0, 0},
    {Op::Short, 1, 0, 0},
    {Op::Short, 2, 0, 0},
    // CutScene
    {Op::Int, 0, 0, 0},
    // CutSceneText
    {Op::Int, 0, 0, 0},
    {Op::Text, 1, 0, 0},
    {Op::Text, 2, 0, 0},
    {Op::Byte, 3, 0, 0},
    // EndDialog
    // RemoveTransition
    {Op::Text, 0, 0, 0},
    {Op::Text, 1, 0, 0},
    // InterferenceText
    {Op::Int, 0, 0, 0},
    {Op::Text, 1, 0, 0},
    {Op::Text, 2, 0, 0},
    {Op::Byte, 3, 0, 0},
    {Op::IntOr, 4, 0, 1},
    // FigureSetHealth
    {Op::Int, 0, 0, 0},
    {Op::Short, 1, 0, 0},
    {Op::Int, 2, 0, 0},
    // FigureSetFreezeFlag
    {Op::Int, 0, 0, 0},
    {Op::Int, 1, 0, 0},
    // FigureSetVIP
    {Op::Int, 0, 0, 0},
    {Op::Int, 1, 0, 0},
    // DbVariableReset
    {Op::Text, 0, 0, 0},
    {Op::Int, 1, 0, 0},
    // AiChangeGoal
    {Op::Byte, 0, 0, 0},
    {Op::Byte, 1, 0, 0},
    // ClanAttack
    {Op::Short, 0, 0, 0},
    {Op::Byte, 1, 0, 0},
    {Op::Short, 2, 0, 0},
    {Op::Short, 3, 0, 0},
    {Op::Byte, 4, 0, 0},
    // LogString
    {Op::Text, 1, 0, 0},
    // InfoText
    {Op::Text, 0, 0, 0},
    {Op::Text, 1, 0, 0},
    {Op::Byte, 2, 0, 0},
    {Op::Int, 3, 0, 0},
    // EndGame
    // KillNpc
    {Op::Int, 0, 0, 0},
    // SpecialSetObject
    {Op::ObjectList, 0, 0, 0},
    // BuildingChangeRace
    {Op::Short, 0, 0, 0},
    {Op::Short, 1, 0, 0},
    {Op::Byte, 2, 0, 0},
    // AvatarTeleport
    {Op::Short, 0, 0, 0},
    {Op::Short, 1, 0, 0},
    // FigureSetMana
    {Op::Int, 0, 0, 0},
    {Op::Short, 1, 0, 0},
    {Op::Int, 2, 0, 0},
    // UISoundEvent
    {Op::Int, 0, 0, 0},
    // TransferResource
    {Op::Byte, 0, 0, 0},
    {Op::Short, 1, 0, 0},
    {Op::Byte, 2, 0, 0},
    {Op::Byte, 3, 0, 0},
    // SetObject
    {Op::Short, 0, 0, 0},
    {Op::Short, 1, 0, 0},
    {Op::Short, 2, 0, 0},
    {Op::Short, 3, 0, 0},
    {Op::Int, 4, 0, 0},
    {Op::Int, 5, 0, 0},
    // ChangeBuildingOwner
    {Op::Short, 0, 0, 0},
    {Op::Short, 1, 0, 0},
    // SetMinimapAlert
    {Op::Short, 0, 0, 0},
    {Op::Short, 1, 0, 0},
    {Op::Short, 2, 0, 0},
    // FigureHoldPosition
    {Op::Int, 0, 0, 0},
    {Op::Int, 1, 0, 0},
};

constexpr ClassRow kRows[] = {
    {"FigureDeadEvent", 1, 0, NodeKind::Condition, 0, 1},
    {"BuildingInRangeCircle", 3, 10, NodeKind::Condition, 1, 5},
    {"EnemyUnitInRangeCircle", 4, 10, NodeKind::Condition, 6, 5},
    {"AvatarHasLevel", 2, 10, NodeKind::Condition, 11, 2},
    {"FigureNotInRangeCircle", 9, 10, NodeKind::Condition, 13, 4},
    {"FigureChangeEquip", 8, 0, NodeKind::Action, 17, 3},
    {"QuestChangeState", 25, 0, NodeKind::Action, 20, 2},
    {"PlayerHasResource", 7, 10, NodeKind::Condition, 22, 4},
    {"PlayerFigureInRangeCircle", 5, 10, NodeKind::Condition, 26, 4},
    {"FigureInRangeCircle", 8, 10, NodeKind::Condition, 30, 4},
    {"FigureAlive", 10, 600, NodeKind::Condition, 34, 1},
    {"FigureJob", 11, 600, NodeKind::Condition, 35, 2},
    {"DbVariable", 12, 60, NodeKind::Condition, 37, 7},
    {"DbTimeElapsed", 13, 600, NodeKind::Condition, 44, 3},
    {"DialogBegin", 14, 0, NodeKind::Condition, 47, 1},
    {"DialogAnswer", 15, 0, NodeKind::Condition, 48, 2},
    {"DialogEnd", 16, 0, NodeKind::Condition, 50, 1},
    {"InventoryLookup", 17, 10, NodeKind::Condition, 51, 4},
    {"QuestBookLookup", 18, 60, NodeKind::Condition, 55, 2},
    {"TimeOfDay", 19, 600, NodeKind::Condition, 57, 2},
    {"ClanMember", 20, 30, NodeKind::Condition, 59, 2},
    {"ClanLevel", 21, 600, NodeKind::Condition, 61, 2},
    {"FigureHasAggro", 23, 10, NodeKind::Condition, 63, 2},
    {"FigureInRangeNpc", 24, 10, NodeKind::Condition, 65, 3},
    {"FigureHasHealth", 25, 10, NodeKind::Condition, 68, 2},
    {"MonumentOccupied", 26, 60, NodeKind::Condition, 70, 3},
    {"IsSpeechPlaying", 41, 10, NodeKind::Condition, 73, 0},
    {"FigureIsDominated", 47, 10, NodeKind::Condition, 73, 1},
    {"PlayerHasBuiltBuilding", 6, 100, NodeKind::Condition, 74, 4},
    {"PlayerCashRequest", 22, 60, NodeKind::Condition, 78, 1},
    {"PlayerHasSkill", 30, 60, NodeKind::Condition, 79, 3},
    {"RTSUnitExists", 31, 60, NodeKind::Condition, 82, 3},
    {"IsInventoryOpen", 32, 60, NodeKind::Condition, 85, 1},
    {"IsIsoView", 33, 60, NodeKind::Condition, 86, 0},
    {"IsNpcSelected", 34, 10, NodeKind::Condition, 86, 1},
    {"IsMonumentSelected", 35, 10, NodeKind::Condition, 87, 3},
    {"IsSpellMemorized", 36, 10, NodeKind::Condition, 90, 1},
    {"IsMeleeAbilityActive", 37, 10, NodeKind::Condition, 91, 1},
    {"IsBuildingSelected", 38, 10, NodeKind::Condition, 92, 4},
    {"IsUnitLimit", 39, 10, NodeKind::Condition, 96, 3},
    {"AdvancementLookUp", 40, 10, NodeKind::Condition, 99, 3},
    {"ObjectExistXY", 45, 10, NodeKind::Condition, 102, 3},
    {"IsInfoTextActive", 42, 1, NodeKind::Condition, 105, 0},
    {"AvatarLocalTeleport", 43, 0, NodeKind::Condition, 105, 0},
    {"IsCreoActive", 44, 60, NodeKind::Condition, 105, 1},
    {"FigureHasMana", 46, 10, NodeKind::Condition, 106, 2},
    {"DbVariableSet", 1, 0, NodeKind::Action, 108, 5},
    {"DbVariableModify", 2, 0, NodeKind::Action, 113, 4},
    {"ChangeObject", 5, 0, NodeKind::Action, 117, 5},
    {"FigureCastSpell", 7, 0, NodeKind::Action, 122, 6},
    {"FigureChangeOwner", 9, 0, NodeKind::Action, 128, 2},
    {"FigureChangeUnit", 10, 0, NodeKind::Action, 130, 3},
    {"FigureAttack", 11, 0, NodeKind::Action, 133, 3},
    {"FigureGoto", 12, 0, NodeKind::Action, 136, 6},
    {"FigureVanish", 13, 0, NodeKind::Action, 142, 1},
    {"SetDirection", 14, 0, NodeKind::Action, 143, 4},
    {"SetEffect", 15, 0, NodeKind::Action, 147, 6},
    {"StopEffect", 16, 0, NodeKind::Action, 153, 4},
    {"Talk", 17, 0, NodeKind::Action, 157, 1},
    {"FigureSpawn", 18, 0, NodeKind::Action, 158, 13},
    {"DbSetTimestamp", 19, 0, NodeKind::Action, 171, 2},
    {"FigureFollow", 20, 0, NodeKind::Action, 173, 3},
    {"FigureSetDialogFlag", 22, 0, NodeKind::Action, 176, 2},
    {"QuestBegin", 23, 0, NodeKind::Action, 178, 2},
    {"QuestSolve", 24, 0, NodeKind::Action, 180, 2},
    {"TransferItem", 26, 0, NodeKind::Action, 182, 5},
    {"TransferMoney", 27, 0, NodeKind::Action, 187, 2},
    {"TransferXP", 28, 0, NodeKind::Action, 189, 2},
    {"FigureStop", 29, 0, NodeKind::Action, 191, 1},
    {"ExecuteCameraScript", 30, 0, NodeKind::Action, 192, 1},
    {"FigureChangeRace", 31, 0, NodeKind::Action, 193, 2},
    {"FigureSetTalkingFlag", 32, 0, NodeKind::Action, 195, 2},
    {"FigureClearDialogFlag", 33, 0, NodeKind::Action, 197, 1},
    {"RevealUnExplored", 36, 0, NodeKind::Action, 198, 3},
    {"CutScene", 37, 0, NodeKind::Action, 201, 1},
    {"CutSceneText", 38, 0, NodeKind::Action, 202, 4},
    {"EndDialog", 39, 0, NodeKind::Action, 206, 0},
    {"RemoveTransition", 41, 0, NodeKind::Action, 206, 2},
    {"InterferenceText", 43, 0, NodeKind::Action, 208, 5},
    {"FigureSetHealth", 45, 0, NodeKind::Action, 213, 3},
    {"FigureSetFreezeFlag", 47, 0, NodeKind::Action, 216, 2},
    {"FigureSetVIP", 48, 0, NodeKind::Action, 218, 2},
    {"DbVariableReset", 50, 0, NodeKind::Action, 220, 2},
    {"AiChangeGoal", 3, 0, NodeKind::Action, 222, 2},
    {"ClanAttack", 6, 0, NodeKind::Action, 224, 5},
    {"LogString", 34, 0, NodeKind::Action, 229, 1},
    {"InfoText", 44, 0, NodeKind::Action, 230, 4},
    {"EndGame", 51, 0, NodeKind::Action, 234, 0},
    {"KillNpc", 52, 0, NodeKind::Action, 234, 1},
    {"SpecialSetObject", 54, 0, NodeKind::Action, 235, 1},
    {"BuildingChangeRace", 55, 0, NodeKind::Action, 236, 3},
    {"AvatarTeleport", 56, 0, NodeKind::Action, 239, 2},
    {"FigureSetMana", 57, 0, NodeKind::Action, 241, 3},
    {"UISoundEvent", 58, 0, NodeKind::Action, 244, 1},
    {"TransferResource", 35, 0, NodeKind::Action, 245, 4},
    {"SetObject", 40, 0, NodeKind::Action, 249, 6},
    {"ChangeBuildingOwner", 42, 0, NodeKind::Action, 255, 2},
    {"SetMinimapAlert", 46, 0, NodeKind::Action, 257, 3},
    {"FigureHoldPosition", 49, 0, NodeKind::Action, 260, 2},
};

static_assert(std::size(kRows) == kClassCount);

std::uint32_t field_value(const GdField& f) noexcept {
  if (const auto* v = std::get_if<GdField::U32>(&f.value)) return v->value;
  if (const auto* v = std::get_if<GdField::U16>(&f.value)) return v->value;
  if (const auto* v = std::get_if<GdField::U8>(&f.value)) return v->value;
  return 0;
}

std::string field_text(const GdField* f) {
  if (f == nullptr) return {};
  if (const auto* t = std::get_if<GdField::Text>(&f->value)) return t->value.text();
  return {};
}

std::int64_t integer_of(const Val& v) noexcept {
  if (const double* d = std::get_if<double>(&v)) return util::clamp_i64(*d);
  return 0;
}

std::uint32_t low32(const Val& v) noexcept {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(integer_of(v)));
}

std::uint16_t clamped_u16(double v) noexcept {
  return static_cast<std::uint16_t>(util::clamp_unsigned(v, 65535));
}

GdField u32(std::uint32_t v) { return GdField{GdField::U32{v}}; }
GdField u16(std::uint16_t v) { return GdField{GdField::U16{v}}; }
GdField u8(std::uint8_t v) { return GdField{GdField::U8{v}}; }
GdField text(std::string_view t) { return GdField{GdField::Text{util::wstr_of(t)}}; }

GdField text_of(const Val& v) {
  const std::string* t = std::get_if<std::string>(&v);
  return text(t != nullptr ? std::string_view(*t) : std::string_view());
}

// The saved number of a talk line: one more than the script's, at most 255.
std::uint8_t saved_line_number(std::uint32_t number) noexcept {
  const std::uint32_t plus = number == UINT32_MAX ? number : number + 1;
  return static_cast<std::uint8_t>(std::min<std::uint32_t>(plus, 255));
}

std::uint32_t script_line_number(const GdField* f) noexcept {
  const std::uint32_t v = f != nullptr ? field_value(*f) : 0;
  return v == 0 ? 0 : v - 1;
}

std::uint32_t float_bits(const Val& v) noexcept {
  float f = 0.0F;
  if (const double* d = std::get_if<double>(&v)) {
    // Out of float's range the conversion is undefined; the saved value is the
    // infinity of the same sign, as the hardware gives.
    if (std::isfinite(*d) && std::fabs(*d) > static_cast<double>(FLT_MAX)) {
      f = *d > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    } else {
      f = static_cast<float>(*d);
    }
  }
  return std::bit_cast<std::uint32_t>(f);
}

GdField list_of_units(const std::vector<double>& numbers) {
  GdField::List list;
  list.wide = false;
  list.items.reserve(numbers.size());
  for (double n : numbers) list.items.push_back({u16(clamped_u16(n))});
  return GdField{std::move(list)};
}

GdField list_of_objects(const std::vector<double>& numbers) {
  GdField::List list;
  list.wide = true;
  for (std::size_t i = 0; i + 4 <= numbers.size(); i += 4) {
    list.items.push_back({u16(clamped_u16(numbers[i])), u16(clamped_u16(numbers[i + 1])),
                          u16(clamped_u16(numbers[i + 2])), u16(clamped_u16(numbers[i + 3]))});
  }
  return GdField{std::move(list)};
}

GdField make_field(const Step& s, const model::Node& node) {
  const Val& a = node.arg(s.arg);
  switch (s.op) {
    case Op::Int:
    case Op::Signed:
    case Op::VarInt:
      return u32(low32(a));
    case Op::IntOr:
      return u32(std::holds_alternative<val::Nil>(a) ? s.param : low32(a));
    case Op::Float:
      return u32(float_bits(a));
    case Op::Short:
      return u16(static_cast<std::uint16_t>(low32(a)));
    case Op::Scaled: {
      const double* d = std::get_if<double>(&a);
      const double divisor = s.param == 0 ? 1.0 : static_cast<double>(s.param);
      return u16(clamped_u16((d != nullptr ? *d : 0.0) / divisor));
    }
    case Op::Byte:
      return u8(static_cast<std::uint8_t>(low32(a)));
    case Op::ByteOr:
      return u8(std::holds_alternative<val::Nil>(a) ? s.fallback : static_cast<std::uint8_t>(low32(a)));
    case Op::Text:
    case Op::VarText:
      return text_of(a);
    case Op::VarKind:
      return u8(std::holds_alternative<std::string>(a) ? 2 : 1);
    case Op::Const:
      return u32(s.param);
    case Op::NpcOrOwn: {
      const std::uint32_t v = low32(a);
      return u32(v == 0 && node.script_npc != 0 ? node.script_npc : v);
    }
    case Op::UnitList:
      return list_of_units(node.numbers);
    case Op::ObjectList:
      return list_of_objects(node.numbers);
    case Op::ItemFlags: {
      const auto set = [](const Val& v) { return std::holds_alternative<double>(v) && low32(v) != 0; };
      return u8(static_cast<std::uint8_t>((set(node.arg(0)) ? 1 : 0) | (set(node.arg(1)) ? 2 : 0)));
    }
    case Op::Talk:
      break;  // five fields, made by talk_fields
  }
  return u32(0);
}

void store(std::vector<Val>& args, std::size_t i, Val v) {
  if (args.size() <= i) args.resize(i + 1);
  args[i] = std::move(v);
}

std::vector<double> units_of(const GdField::List& list) {
  std::vector<double> out;
  out.reserve(list.items.size());
  for (const auto& rec : list.items) out.push_back(rec.empty() ? 0.0 : field_value(rec.front()));
  return out;
}

std::vector<double> objects_of(const GdField::List& list) {
  std::vector<double> out;
  for (const auto& rec : list.items) {
    for (const GdField& f : rec) out.push_back(field_value(f));
  }
  return out;
}

Talk talk_of(const std::vector<GdField>& fields) {
  const auto at = [&](std::size_t i) -> const GdField* { return i < fields.size() ? &fields[i] : nullptr; };
  const std::uint32_t flagged = fields.empty() ? 0 : field_value(fields[0]);
  Talk talk;
  talk.line = TalkLine{field_text(at(1)), field_text(at(2)), script_line_number(at(3))};
  if (const GdField* f = at(4)) {
    if (const auto* list = std::get_if<GdField::List>(&f->value)) {
      for (const auto& rec : list->items) {
        const auto in = [&](std::size_t i) -> const GdField* { return i < rec.size() ? &rec[i] : nullptr; };
        TalkAnswer answer;
        answer.id = rec.empty() ? 0 : field_value(rec[0]);
        answer.line = TalkLine{field_text(in(1)), field_text(in(2)), script_line_number(in(3))};
        answer.flag = flagged != 0 && flagged == answer.id;
        talk.answers.push_back(std::move(answer));
      }
    }
  }
  return talk;
}

}  // namespace

std::span<const Step> ClassRow::layout() const noexcept {
  return std::span<const Step>(kSteps).subspan(first_step, step_count);
}

std::span<const ClassRow> class_table() noexcept { return kRows; }

const ClassRow* class_by_name(std::string_view name) noexcept {
  for (const ClassRow& row : kRows) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

const ClassRow* class_by_tag(NodeKind kind, std::uint32_t tag) noexcept {
  for (const ClassRow& row : kRows) {
    if (row.kind == kind && row.tag == tag) return &row;
  }
  return nullptr;
}

std::vector<GdField> talk_fields(const model::Node& node) {
  static const Talk kEmpty{};
  const Talk& talk = node.talk ? *node.talk : kEmpty;
  std::uint32_t flagged = 0;
  for (const TalkAnswer& a : talk.answers) {
    if (a.flag) {
      flagged = a.id;
      break;
    }
  }
  GdField::List answers;
  answers.wide = true;
  answers.items.reserve(talk.answers.size());
  for (const TalkAnswer& a : talk.answers) {
    answers.items.push_back({u32(a.id), text(a.line.tag), text(a.line.text), u8(saved_line_number(a.line.number))});
  }
  std::vector<GdField> out;
  out.reserve(5);
  out.push_back(u32(flagged));
  out.push_back(text(talk.line.tag));
  out.push_back(text(talk.line.text));
  out.push_back(u8(saved_line_number(talk.line.number)));
  out.push_back(GdField{std::move(answers)});
  return out;
}

std::vector<GdField> body_from_args(std::span<const Step> layout, const model::Node& node) {
  std::vector<GdField> out;
  out.reserve(layout.size());
  for (const Step& s : layout) {
    if (s.op == Op::Talk) {
      for (GdField& f : talk_fields(node)) out.push_back(std::move(f));
    } else {
      out.push_back(make_field(s, node));
    }
  }
  return out;
}

void args_from_body(std::span<const Step> layout, const std::vector<GdField>& fields, model::Node& node) {
  std::vector<Val> args;
  if (layout.size() == 1 && layout[0].op == Op::Talk) {
    node.args = std::move(args);
    node.talk = talk_of(fields);
    return;
  }
  // The variable steps only remember; the value is stored once all are read.
  std::optional<std::uint8_t> var_arg;
  std::uint32_t var_kind = 0;
  std::uint32_t var_int = 0;
  std::string var_text;

  const std::size_t n = std::min(layout.size(), fields.size());
  for (std::size_t i = 0; i < n; ++i) {
    const Step& s = layout[i];
    const GdField& f = fields[i];
    const std::uint32_t v = field_value(f);
    switch (s.op) {
      case Op::Int:
      case Op::IntOr:
      case Op::Short:
      case Op::Byte:
      case Op::ByteOr:
      case Op::NpcOrOwn:
        store(args, s.arg, static_cast<double>(v));
        break;
      case Op::Signed:
        store(args, s.arg, static_cast<double>(static_cast<std::int32_t>(v)));
        break;
      case Op::Float:
        store(args, s.arg, static_cast<double>(std::bit_cast<float>(v)));
        break;
      case Op::Scaled:
        store(args, s.arg, static_cast<double>(static_cast<std::uint32_t>(v * s.param)));
        break;
      case Op::Text:
        store(args, s.arg, field_text(&f));
        break;
      case Op::VarKind:
        var_kind = v;
        var_arg = s.arg;
        break;
      case Op::VarInt:
        var_int = v;
        var_arg = s.arg;
        break;
      case Op::VarText:
        var_text = field_text(&f);
        var_arg = s.arg;
        break;
      case Op::Const:
        break;
      case Op::UnitList:
        if (const auto* list = std::get_if<GdField::List>(&f.value)) node.numbers = units_of(*list);
        break;
      case Op::ObjectList:
        if (const auto* list = std::get_if<GdField::List>(&f.value)) node.numbers = objects_of(*list);
        break;
      case Op::ItemFlags:
        store(args, 2, static_cast<double>(v));
        break;
      case Op::Talk:
        break;  // only a layout of the talk step alone reads a talk
    }
  }
  if (var_arg) {
    if (var_kind == 2) {
      store(args, *var_arg, std::move(var_text));
    } else {
      store(args, *var_arg, static_cast<double>(static_cast<std::int32_t>(var_int)));
    }
  }
  node.args = std::move(args);
}

}  // namespace rw_scriptapi::persist
