// Interface cue names: the script events, their ids and their files.
#include "rw/sound/ui.hpp"

namespace rw_sound {

namespace {

struct UiRow {
  std::string_view event;
  std::uint32_t id;
  std::string_view file;
};

// By cue value. The eight city ambience cues (93 to 100, ids 358 to 365)
// keep their places with empty names: their names are the installed game's own.
constexpr UiRow kUi[UiCue::kCount] = {
    {"kMnuSoundClick", 1, "ui_default_click.wav"},  // 0
    {"kMnuSoundError", 2, "ui_default_error.wav"},  // 1
    {"kUiSoundAltX", 257, "dummy_silence.wav"},  // 2
    {"kUiSoundCheerio", 258, "ui_cheerio.wav"},  // 3
    {"kUiSoundAlarm", 259, "ui_alarm.wav"},  // 4
    {"kUiSoundMenuOpen", 301, "ui_default_open.wav"},  // 5
    {"kUiSoundMenuClose", 302, "ui_default_close.wav"},  // 6
    {"kUiSoundGotoSuccess", 315, "ui_default_click.wav"},  // 7
    {"kUiSoundGotoFailed", 316, "ui_default_error.wav"},  // 8
    {"kUiSoundItemTake", 260, "ui_default_take.wav"},  // 9
    {"kUiSoundItemDestroy", 261, "ui_default_destroy_item.wav"},  // 10
    {"kUiSoundEquipmentDrop", 262, "ui_default_drop.wav"},  // 11
    {"kUiSoundScrollTake", 263, "ui_plans_scroll_take.wav"},  // 12
    {"kUiSoundSpellTake", 264, "ui_default_klick.wav"},  // 13
    {"kUiSoundSpellToBook", 265, "ui_spellbook_write_spell.wav"},  // 14
    {"kUiSoundSpellMem", 266, "ui_spellbook_learn_spell.wav"},  // 15
    {"kUiSoundSpellForget", 267, "ui_spellbook_spell_forget.wav"},  // 16
    {"kUiSoundPagingSpellbook", 268, "ui_default_paging.wav"},  // 17
    {"kUiSoundRecruitUnit", 269, "ui_default_click.wav"},  // 18
    {"kUiSoundPlaceBuilding", 270, "dummy_silence.wav"},  // 19
    {"kUiSoundPortal", 271, "world_enter_portal.wav"},  // 20
    {"kUiSoundPlanScrollTake", 272, "ui_plans_scroll_take.wav"},  // 21
    {"kUiSoundPlanScrollDrop", 273, "ui_default_drop.wav"},  // 22
    {"kUiSoundPlanScrollPlace", 274, "ui_plans_scroll_drop.wav"},  // 23
    {"kUiSoundPlanBuildingDrop", 275, "ui_plans_scroll_drop.wav"},  // 24
    {"kUiSoundQuestboxItemDrop", 276, "ui_default_drop.wav"},  // 25
    {"kUiSoundRuneTake", 278, "ui_runeboard_rune_take.wav"},  // 26
    {"kUiSoundRuneDrop", 277, "ui_runeboard_rune_drop.wav"},  // 27
    {"kUiSoundMonumentActivate", 279, "ui_runeboard_rune_activate.wav"},  // 28
    {"kUiSoundMerchantHilight", 280, "ui_default_click.wav"},  // 29
    {"kUiSoundBuildingDone", 304, "ui_building_ready.wav"},  // 30
    {"kUiSoundBuildingHit", 305, "dummy_silence.wav"},  // 31
    {"kUiSoundMenuLootOpen", 281, "ui_other_lootmenu.wav"},  // 32
    {"kUiSoundSummonHero", 282, "ui_default_click.wav"},  // 33
    {"kUiSoundSummonWorker", 283, "ui_default_click.wav"},  // 34
    {"kUiSoundLevelUp", 311, "ui_level_up.wav"},  // 35
    {"kUiSoundJingleAttack", 312, "ui_jingle_attack.wav"},  // 36
    {"kUiSoundJingleAttackAlliance", 313, "ui_jingle_attack.wav"},  // 37
    {"kUiSoundAttackedUnit", 306, "dummy_silence.wav"},  // 38
    {"kUiSoundAttackedHero", 308, "dummy_silence.wav"},  // 39
    {"kUiSoundEnemySpotted", 314, "ui_lookout.wav"},  // 40
    {"kUiSoundKilledHero", 310, "dummy_silence.wav"},  // 41
    {"kUiSoundPlayerBind", 285, "object_bindstone_activate.wav"},  // 42
    {"kUiSoundInterjection", 286, "ui_interjection.wav"},  // 43
    {"kUiSoundSelectBuilding", 352, "ui_select_building.wav"},  // 44
    {"kUiSoundArmourLeather", 287, "ui_equipment_armour_leather.wav"},  // 45
    {"kUiSoundArmourChain", 288, "ui_equipment_armour_chain.wav"},  // 46
    {"kUiSoundArmourPlate", 289, "ui_equipment_armour_plate.wav"},  // 47
    {"kUiSoundArmourCloth", 290, "ui_equipment_armour_cloth.wav"},  // 48
    {"kUiSoundShieldWood", 291, "ui_equipment_shield_wood.wav"},  // 49
    {"kUiSoundShieldMetal", 292, "ui_equipment_shield_metal.wav"},  // 50
    {"kUiSoundWeaponSword", 293, "ui_equipment_weapon_sword.wav"},  // 51
    {"kUiSoundWeaponMetal", 295, "ui_equipment_weapon_metal.wav"},  // 52
    {"kUiSoundWeaponWood", 296, "ui_equipment_weapon_wood.wav"},  // 53
    {"kUiSoundWeaponAxe", 297, "ui_equipment_weapon_axe.wav"},  // 54
    {"kUiSoundRing", 298, "ui_equipment_ring.wav"},  // 55
    {"kUiSoundScroll", 299, "ui_equipment_scroll.wav"},  // 56
    {"kUiSoundBuildHouseSuccess", 317, "ui_plans_place_building.wav"},  // 57
    {"kUiSoundBuildHouseFailed", 318, "ui_default_error.wav"},  // 58
    {"kUiSoundSetRallyPointSuccess", 321, "ui_place_flag.wav"},  // 59
    {"kUiSoundSetRallyPointFailed", 322, "ui_default_error.wav"},  // 60
    {"kUiSoundCastSpellFailed", 320, "ui_default_error.wav"},  // 61
    {"kUiSoundStartWorkAtBuildingSuccess", 323, "ui_select_building.wav"},  // 62
    {"kUiSoundStartWorkAtBuildingFailed", 324, "ui_default_error.wav"},  // 63
    {"kUiSoundAttackSuccess", 325, "ui_attack_success.wav"},  // 64
    {"kUiSoundAttackFailed", 326, "ui_default_error.wav"},  // 65
    {"kUiSoundAttackBuildingSuccess", 327, "ui_attack_success.wav"},  // 66
    {"kUiSoundAttackBuildingFailed", 328, "ui_default_error.wav"},  // 67
    {"kUiSoundCutTreeSuccess", 329, "ui_cut_tree_success.wav"},  // 68
    {"kUiSoundCutTreeFailed", 330, "ui_default_error.wav"},  // 69
    {"kUiSoundCrushStoneSuccess", 331, "ui_crush_stone_success.wav"},  // 70
    {"kUiSoundCrushStoneFailed", 332, "ui_default_error.wav"},  // 71
    {"kUiSoundCollectBrushWoodSuccess", 335, "ui_default_click.wav"},  // 72
    {"kUiSoundCollectBrushWoodFailed", 336, "ui_default_error.wav"},  // 73
    {"kUiSoundCollectCoalSuccess", 337, "ui_collect_coal_success.wav"},  // 74
    {"kUiSoundCollectCoalFailed", 338, "ui_default_error.wav"},  // 75
    {"kUiSoundCollectIronSuccess", 339, "ui_collect_iron_success.wav"},  // 76
    {"kUiSoundCollectIronFailed", 340, "ui_default_error.wav"},  // 77
    {"kUiSoundFollowSuccess", 341, "ui_follow_success.wav"},  // 78
    {"kUiSoundFollowFailed", 342, "ui_default_error.wav"},  // 79
    {"kUiSoundLootSuccess", 344, "ui_default_click.wav"},  // 80
    {"kUiSoundLootFailed", 345, "ui_default_error.wav"},  // 81
    {"kUiSoundRollLoamSuccess", 346, "ui_default_click.wav"},  // 82
    {"kUiSoundRollLoamFailed", 347, "ui_default_error.wav"},  // 83
    {"kUiSoundTradeSuccess", 348, "ui_trade_success.wav"},  // 84
    {"kUiSoundTradeFailed", 349, "ui_default_error.wav"},  // 85
    {"kUiSoundTalkFailed", 351, "ui_default_error.wav"},  // 86
    {"kUiSoundTalkSuccess", 350, "ui_default_click.wav"},  // 87
    {"kUiSoundobject_attack_signal_troops", 353, "object_attack_signal_troops.wav"},  // 88
    {"kUiSoundobject_colosseum_applause", 354, "object_colosseum_applause.wav"},  // 89
    {"kUiSoundobject_colosseum_boohs", 355, "object_colosseum_boohs.wav"},  // 90
    {"kUiSoundobject_colosseum_cheers", 356, "object_colosseum_cheers.wav"},  // 91
    {"kUiSoundobject_dragon_spawn", 357, "object_dragon_spawn.wav"},  // 92
    {"", 358, ""},  // 93
    {"", 359, ""},  // 94
    {"", 360, ""},  // 95
    {"", 361, ""},  // 96
    {"", 362, ""},  // 97
    {"", 363, ""},  // 98
    {"", 364, ""},  // 99
    {"", 365, ""},  // 100
    {"kUiSoundobject_howling_heads", 366, "object_howling_heads.wav"},  // 101
    {"kUiSoundobject_pentacle_destroyed", 367, "object_pentacle_destroyed.wav"},  // 102
    {"kUiSoundobject_sacred_freedom", 368, "object_sacred_freedom.wav"},  // 103
    {"kUiSoundobject_stoneexplosion", 369, "object_stoneexplosion.wav"},  // 104
    {"kUiSoundobject_volcano_grumble", 370, "object_volcano_grumble.wav"},  // 105
};

}  // namespace

std::string_view UiCue::name() const { return value < kCount ? kUi[value].file : std::string_view{}; }

std::string_view UiCue::event() const { return value < kCount ? kUi[value].event : std::string_view{}; }

std::optional<UiCue> UiCue::from_id(std::uint32_t id) {
  // Each id has at most one event and each event at most one cue. The ten
  // events of 257 to 370 without a cue are not in the table, and the
  // unnamed city cues are never found.
  for (std::size_t i = 0; i < kCount; ++i) {
    if (kUi[i].id == id && !kUi[i].event.empty()) return UiCue{static_cast<std::uint8_t>(i)};
  }
  return std::nullopt;
}

}  // namespace rw_sound
