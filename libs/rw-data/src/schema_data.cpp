// The built-in schema of the game database: one line per table, each field
// written as "Name/Alias...:kind:offset" in record order. The text form is
// read once into TableSpecs (schema.cpp); the stated offsets are checked there
// and by the tests against the running sum of the field widths.
#include "rw/data/schema_source.hpp"

namespace rw_data {
namespace {

constexpr TableSource kSources[] = {
    {2001, "army_unit_building_requirements", 5, "UnitID/ArmyUnitID:u16:0, Count/BuildingIndex:u8:2, BuildingID:u16:3", 0, "", false},
    {2002, "spells", 76, "SpellID/ID:u16:0, SpellLine/SpellLineID:u16:2, SkillReq:bytes[12]:4, ManaUsage/ManaCost:u16:16, CastTime:u32:18, RecastTime:u32:22, RangeMin/MinRange:u16:26, RangeMax/MaxRange:u16:28, Faction/CastType1:u8:30, TargetType/CastType2:u8:31, Params:bytes[40]:32, EffectPower:u16:72, EffectRange:u16:74", 0, "", false},
    {2003, "items", 22, "ItemID:u16:0, ItemType1:u8:2, ItemType2:u8:3, StringID/NameID:u16:4, CreoID/UnitStatsID:u16:6, UnitID/ArmyUnitID:u16:8, BuildingID:u16:10, Flags/Option:u8:12, MerchantPurchasePrice/SellValue:u32:13, MerchantSalesPrice/BuyValue:u32:17, SetID/ItemSetID:u8:21", 0, "", false},
    {2004, "item_stats", 36, "ItemID:u16:0, Strength:i16:2, Stamina:i16:4, Agility:i16:6, Dexterity:i16:8, Life/Health:i16:10, Charisma:i16:12, Intelligence:i16:14, Wisdom:i16:16, Mana:i16:18, AC/ArmorClass:i16:20, ResistFire:i16:22, ResistIce:i16:24, ResistBlackMagic:i16:26, ResistMindMagic:i16:28, WalkSpeed/SpeedWalk:i16:30, FightSpeed/SpeedFight:i16:32, CastSpeed/SpeedCast:i16:34", 0, "", false},
    {2005, "creature_parameters", 47, "CreoID/StatsID:u16:0, Level/UnitLevel:u16:2, Race/UnitRace:u8:4, Agility:i16:5, Charisma:i16:7, Dexterity:i16:9, Intelligence:i16:11, Stamina:i16:13, Strength:i16:15, Wisdom:i16:17, RandomInit:u16:19, ResistFire/ResistanceFire:i16:21, ResistIce/ResistanceIce:i16:23, ResistBlackMagic/ResistanceBlack:i16:25, ResistMindMagic/ResistanceMind:i16:27, WalkSpeed/SpeedWalk:i16:29, FightSpeed/SpeedFight:i16:31, CastSpeed/SpeedCast:i16:33, Scaling/UnitSize:u16:35, ManaUsage:i16:37, CastTime/SpawnBaseTime:u32:39, Flags/UnitFlags:u8:43, Head/HeadID:u16:44, EquipMode/EquipmentMode:u8:46", 0, "", false},
    {2006, "creature_skills", 5, "CreoID/UnitStatsID:u16:0, SkillMajorID:u8:2, SkillMinorID:u8:3, SkillLevel:u8:4", 0, "", false},
    {2012, "item_ui", 69, "ItemID:u16:0, Count/UIIndex:u8:2, MeshName/UIHandle:text[64]:3, DisplayMode/IsScaledDown:u8:67, UseAlphaMesh:u8:68", 0, "", false},
    {2013, "item_change_list", 4, "ItemID:u16:0, NewItemID/InstalledScrollItemID:u16:2", 0, "", false},
    {2014, "item_effects", 5, "ItemID:u16:0, Count/EffectIndex:u8:2, SpellID/EffectID:u16:3", 0, "", false},
    {2015, "item_weapon", 16, "ItemID:u16:0, DamageMin/MinDamage:u16:2, DamageMax/MaxDamage:u16:4, RangeMin/MinRange:u16:6, RangeMax/MaxRange:u16:8, Speed/WeaponSpeed:u16:10, WeaponType:u16:12, WeaponMaterial:u16:14", 0, "", false},
    {2016, "text", 566, "ID/TextID:u16:0, Language/LanguageID:u8:2, Dialog/Mode:u8:3, Tag/Handle:text[50]:4, String/Content:text[512]:54", 66, "StringID:u16:0, Text:text[64]:2", false},
    {2017, "item_requirements", 6, "ItemID:u16:0, Count/ReqIndex:u8:2, SkillMajorID:u8:3, SkillMinorID:u8:4, SkillLevel:u8:5", 0, "", false},
    {2018, "item_spell_reference", 4, "ItemID/SpellItemID:u16:0, SpellID/EffectID:u16:2", 0, "", false},
    {2022, "racevalues", 27, "CreoID/RaceID:u8:0, DayVisRange/VisRangeDay:u8:1, NightVisRange/VisRangeNight:u8:2, HearRange:u8:3, AggressionRange/AggroRangeFactor:u8:4, Morale/Moral:u8:5, AggressionAdaptation/Aggresiveness:u8:6, StringID/TextID:u16:7, Flags:u8:9, Faction/FactionID:u16:10, SensitivityVSBlunt/DmgTakenBlunt:u8:12, SensitivityVSSlash/DmgTakenSlash:u8:13, AIFlags:u16:14, GroupSizeMin:u8:16, GroupSizeMax:u8:17, GroupChance:u8:18, GroupFormationType/GroupFormation:u8:19, Flee:u16:20, RetreatOnDamage/RetreatOnDmg:u16:22, RetreatFollow:u16:24, FightSpeed/AttackSpeedFactor:u8:26", 0, "", false},
    {2023, "factions_aggro", 3, "FactionSource:u8:0, FactionTarget:u8:1, AggressionValue:i8:2", 0, "", false},
    {2024, "units", 64, "UnitID:u16:0, StringID/NameID:u16:2, CreoID/StatsID:u16:4, XP/ExperienceGain:u32:6, XPThreshold/ExperienceFalloff:u16:10, CoinDropAverage/CopperLoot:u32:12, CoinDropRandom/CopperVariance:u16:16, Type/Rangedness:u8:18, MeatAmount/MeatValue:u16:19, ACBase/Armor:u16:21, Description/Handle:text[40]:23, Flags/CanBePlaced:u8:63", 0, "", false},
    {2025, "unit_equipment", 5, "UnitID:u16:0, SlotType/EquipmentIndex:u8:2, ItemID:u16:3", 0, "", false},
    {2026, "unit_spells", 5, "UnitID:u16:0, Count/SpellIndex:u8:2, SpellID:u16:3", 0, "", false},
    {2027, "race_extension_2027", 8, "Race:u8:0, HeadSmall:u8:1, HeadMedium:u8:2, HeadLarge:u8:3, MonumentObject:u16:4, RuneRace:u8:6, EngineRace:u8:7", 0, "", false},
    {2028, "army_unit_resource", 4, "UnitID/ArmyUnitID:u16:0, Good/ResourceType:u8:2, Count/ResourceValue:u8:3", 0, "", false},
    {2029, "buildings", 23, "BuildingID:u16:0, RaceID:u8:2, WorkerPlaces/CanEnter:u8:3, MaxWorkers/Slots:u8:4, LifePoints/Health:u16:5, StringID/NameID:u16:7, CenterOfRotationX/RotCenterX:i16:9, CenterOfRotationY/RotCenterY:i16:11, OutlineCount/NumOfPolygons:u8:13, SpecialWalkJobDuration/WorkerCycleTime:u16:14, DependentBuildingID/BuildingReqID:u16:16, AngleOffset/InitialAngle:u16:18, UIExtTTId/DescriptionExtID:u16:20, Flags:u8:22", 0, "", false},
    {2030, "building_polygon", 5, "BuildingID:u16:0, OutlineID/PolygonID:u8:2, bCastShadow/CastsShadow:u8:3, Count:u8:4", 0, "", true},
    {2031, "building_requirements", 5, "BuildingID:u16:0, GoodID/ResourceID:u8:2, Amount/ResourceRequirement:u16:3", 0, "", false},
    {2032, "terrain", 4, "ID/TerrainID:u16:0, BlockValue:u8:2, CultivationFlags:u8:3", 0, "", false},
    {2033, "building_extension", 4, "BuildingID:u16:0, EngineBuilding:u16:2", 0, "", false},
    {2034, "unit_extension", 5, "UnitID:u16:0, Race:u8:2, EngineUnit:u16:3", 0, "", false},
    {2035, "upgrade_extension", 4, "UpgradeID:u16:0, EngineUpgrade:u16:2", 0, "", false},
    {2036, "upgrades", 90, "UpgradeID/ButtonID:u16:0, BuildingID:u16:2, StringID/ButtonNameID:u16:4, UIExtTTId/ButtonDescriptionID:u16:6, ResWood/Wood:u16:8, ResStone/Stone:u16:10, ResIron/Iron:u16:12, ResLenya/Lenya:u16:14, ResAria/Aria:u16:16, ResMithril/Moonsilver:u16:18, ResFood/Food:u16:20, MeshName/Handle:text[64]:22, ProductionTime/ResearchTime:u32:86", 0, "", false},
    {2037, "race_extension", 8, "Race:u8:0, HeadSmall:u8:1, HeadMedium:u8:2, HeadLarge:u8:3, MonumentObject:u16:4, RuneRace:u8:6, EngineRace:u8:7", 0, "", false},
    {2039, "ability_string_ids", 4, "Ability/SkillMajorID:u8:0, Specialisation/SkillMinorID:u8:1, StringID/TextID:u16:2", 0, "", false},
    {2040, "unit_loot", 11, "UnitID:u16:0, Count/LootIndex:u8:2, ItemID1:u16:3, Chance1/ItemChance1:u8:5, ItemID2:u16:6, Chance2/ItemChance2:u8:8, ItemID3:u16:9", 0, "", false},
    {2041, "merchants", 4, "MerchantID:u16:0, UnitID:u16:2", 0, "", false},
    {2042, "merchant_items", 6, "MerchantID:u16:0, ItemID:u16:2, Count/Stock:u16:4", 0, "", false},
    {2044, "goods", 3, "ID/ResourceID:u8:0, StringID/TextID:u16:1", 0, "", false},
    {2047, "merchant_modifiers", 5, "MerchantID:u16:0, ItemCategory/ItemType:u8:2, PriceModifier/PriceMultiplier:u16:3", 0, "", false},
    {2048, "xp_table", 15, "Level:u8:0, HealthFactor:u16:1, ManaFactor:u16:3, XP/ExperienceRequired:u32:5, BaseStatMax/AttributePointLimit:u8:9, AbilityMax/SkillPointLimit:u8:10, WeaponFactor/DamageFactor:u16:11, ArmorFactor/ArmorClassFactor:u16:13", 0, "", false},
    {2049, "heads", 2, "ID/HeadID:u16:0", 0, "", false},
    {2050, "objects", 54, "ObjectID:u16:0, StringID/NameID:u16:2, Flags:u8:4, FlattenMode:u8:5, OutlineCount/PolygonNum:u8:6, Group/Handle:text[41]:7, ResourceAmount:u16:48, Height:u16:50, Width:u16:52", 0, "", false},
    {2051, "npcs", 6, "ID/NPCID:u32:0, StringID/TextID:u16:4", 0, "", false},
    {2052, "platforms", 71, "PlatformID/MapID:u32:0, Type/IsPersistent:u8:4, Filename/Handle:text[64]:5, StringID/NameID:u16:69", 0, "", false},
    {2053, "portals", 13, "PortalID:u16:0, PlatformID/MapID:u32:2, TargetX/PosX:u16:6, TargetY/PosY:u16:8, Flags/IsDefault:u8:10, StringID/NameID:u16:11", 0, "", false},
    {2054, "spell_lines", 75, "SpellLineID/ID:u16:0, StringID/TextID:u16:2, Flags:u8:4, MagicBase/MagicType:u8:5, MinLevel:u8:6, MaxLevel:u8:7, Availability:u8:8, MeshName/UIHandle:text[64]:9, UIExtTTId/DescriptionID:u16:73", 0, "", false},
    {2055, "effects", 3, "Effect:u16:0, Flags:u8:2", 0, "", false},
    {2056, "spell_line_effects", 6, "SpellLine:u16:0, Type:u8:2, Count:u8:3, Effect:u16:4", 0, "", false},
    {2057, "object_outlines", 5, "ObjectID:u16:0, OutlineID/PolygonID:u8:2, bCastShadow:u8:3, Count:u8:4", 0, "", true},
    {2058, "descriptions", 4, "ID/DescriptionID:u16:0, StringID/TextID:u16:2", 0, "", false},
    {2059, "ext_descriptions", 6, "ID/ExtDescriptionID:u16:0, HeaderStringId/TextID:u16:2, TextStringId/ExtTextID:u16:4", 0, "", false},
    {2061, "quests", 17, "QuestID:u32:0, ParentQuestID:u32:4, bMainQuestFlag/IsMainQuest:u8:8, TitleStringID/NameID:u16:9, DetailStringID/DescriptionID:u16:11, SortOrder/OrderIndex:u32:13", 0, "", false},
    {2062, "skill_point_requirements", 9, "Ability/SkillMajorID:u8:0, Level/SkillLevel:u8:1, Strength:u8:2, Stamina:u8:3, Agility:u8:4, Dexterity:u8:5, Charisma:u8:6, Intelligence:u8:7, Wisdom:u8:8", 0, "", false},
    {2063, "weapon_types", 5, "ID/WeaponTypeID:u16:0, StringID/NameID:u16:2, Sharpness:u8:4", 0, "", false},
    {2064, "weapon_materials", 4, "ID/WeaponMaterialID:u16:0, StringID/NameID:u16:2", 0, "", false},
    {2065, "object_loot", 11, "ObjectID:u16:0, Count/LootIndex:u8:2, ItemID1:u16:3, Chance1/ItemChance1:u8:5, ItemID2:u16:6, Chance2/ItemChance2:u8:8, ItemID3:u16:9", 0, "", false},
    {2067, "hero_spells", 5, "CreoID/UnitStatsID:u16:0, Count/SpellIndex:u8:2, SpellID:u16:3", 0, "", false},
    {2072, "item_sets", 4, "SetID/ItemSetID:u8:0, StringID/DescriptionID:u16:1, Effect/ItemSetType:u8:3", 0, "", false},
};

}  // namespace

std::span<const TableSource> schema_sources() noexcept { return kSources; }

}  // namespace rw_data
