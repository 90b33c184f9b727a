// The game's job codes by name, and the groups of jobs the walking code
// tells apart. A figure's job is one of these numbers; the world's job table
// has step lengths for codes 0 to 142 only.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace rw_game::job {

// clang-format off
inline constexpr std::uint16_t kGdJobNone = 0;
inline constexpr std::uint16_t kGdJobNothing = 1;
inline constexpr std::uint16_t kGdJobStepAside = 2;
inline constexpr std::uint16_t kGdJobOfferMe = 3;
inline constexpr std::uint16_t kGdJobShrineWorkerCheckDrop = 4;
inline constexpr std::uint16_t kGdJobCarpenterWork = 5;
inline constexpr std::uint16_t kGdJobWalkToBasePoint = 6;
inline constexpr std::uint16_t kGdJobCastPreResolve = 7;
inline constexpr std::uint16_t kGdJobWalkToAttackMonument = 8;
inline constexpr std::uint16_t kGdJobCattleBreederWalkToDeliverGood = 9;
inline constexpr std::uint16_t kGdJobWoodCutterStoopToDropLog = 10;
inline constexpr std::uint16_t kGdJobCattleBreederCheckDrop = 11;
inline constexpr std::uint16_t kGdJobWoodCutterCheckDrop = 12;
inline constexpr std::uint16_t kGdJobGotoBuildingForWork = 13;
inline constexpr std::uint16_t kGdJobStartWorkAtBuilding = 14;
inline constexpr std::uint16_t kGdJobCattleBreederWalkHome = 15;
inline constexpr std::uint16_t kGdJobCorpseCollectorWalkToCorpse = 16;
inline constexpr std::uint16_t kGdJobBuilderWalkToBuildPos = 17;
inline constexpr std::uint16_t kGdJobBuilderBuild = 18;
inline constexpr std::uint16_t kGdJobCorpseCollectorSearchForWork = 19;
inline constexpr std::uint16_t kGdJobStoneMinerCheckDrop = 20;
inline constexpr std::uint16_t kGdJobMinerCheckResource = 21;
inline constexpr std::uint16_t kGdJobFarmerWalkToDeliverGood = 22;
inline constexpr std::uint16_t kGdJobWoodCutterSearchTree = 23;
inline constexpr std::uint16_t kGdJobWoodCutterWalkToTree = 24;
inline constexpr std::uint16_t kGdJobWoodCutterCheckTree = 25;
inline constexpr std::uint16_t kGdJobWoodCutterCutTree = 26;
inline constexpr std::uint16_t kGdJobWoodCutterWalkHome = 27;
inline constexpr std::uint16_t kGdJobClubMakerSearchForWork = 28;
inline constexpr std::uint16_t kGdJobMinerWalkToWork = 29;
inline constexpr std::uint16_t kGdJobStoneMinerStoopToDropStone = 30;
inline constexpr std::uint16_t kGdJobCorpseCollectorCheckCorpse = 31;
inline constexpr std::uint16_t kGdJobStoneMinerSearchStone = 32;
inline constexpr std::uint16_t kGdJobStoneMinerWalkToStone = 33;
inline constexpr std::uint16_t kGdJobStoneMinerCheckStone = 34;
inline constexpr std::uint16_t kGdJobStoneMinerCrushStone = 35;
inline constexpr std::uint16_t kGdJobStoneMinerWalkHome = 36;
inline constexpr std::uint16_t kGdJobClubMakerWork = 37;
inline constexpr std::uint16_t kGdJobGoto = 38;
inline constexpr std::uint16_t kGdJobWalkToTarget = 39;
inline constexpr std::uint16_t kGdJobHitTarget = 40;
inline constexpr std::uint16_t kGdJobDie = 41;
inline constexpr std::uint16_t kGdJobWarriorNothing = 42;
inline constexpr std::uint16_t kGdJobCast = 43;
inline constexpr std::uint16_t kGdJobCarpenterSearchForWork = 44;
inline constexpr std::uint16_t kGdJobMinerWalkHome = 45;
inline constexpr std::uint16_t kGdJobMinerCheckDrop = 46;
inline constexpr std::uint16_t kGdJobSmelterSearchForWork = 47;
inline constexpr std::uint16_t kGdJobSmelterWork = 48;
inline constexpr std::uint16_t kGdJobMinerWalkToDeliverGood = 49;
inline constexpr std::uint16_t kGdJobCarrierCheckDrop = 50;
inline constexpr std::uint16_t kGdJobGathererSearchResource = 51;
inline constexpr std::uint16_t kGdJobShrineWorkerSearchForWork = 52;
inline constexpr std::uint16_t kGdJobShrineWorkerWalkToMana = 53;
inline constexpr std::uint16_t kGdJobShrineWorkerTakeMana = 54;
inline constexpr std::uint16_t kGdJobShrineWorkerWalkHome = 55;
inline constexpr std::uint16_t kGdJobFoodWorkerSearchForWork = 56;
inline constexpr std::uint16_t kGdJobFoodWorkerWork = 57;
inline constexpr std::uint16_t kGdJobGathererWalkToResource = 58;
inline constexpr std::uint16_t kGdJobGathererCheckResource = 59;
inline constexpr std::uint16_t kGdJobGathererWork = 60;
inline constexpr std::uint16_t kGdJobGathererWalkHome = 61;
inline constexpr std::uint16_t kGdJobPriestSearchForWork = 62;
inline constexpr std::uint16_t kGdJobPriestWork = 63;
inline constexpr std::uint16_t kGdJobFarmerCheckDrop = 64;
inline constexpr std::uint16_t kGdJobFarmerCheckHarvest = 65;
inline constexpr std::uint16_t kGdJobGathererWalkToDeliverGood = 66;
inline constexpr std::uint16_t kGdJobGathererCheckDrop = 67;
inline constexpr std::uint16_t kGdJobEnterBuilding = 68;
inline constexpr std::uint16_t kGdJobExitBuilding = 69;
inline constexpr std::uint16_t kGdJobHunterCheckTarget = 70;
inline constexpr std::uint16_t kGdJobHitTargetRange1 = 71;
inline constexpr std::uint16_t kGdJobStoneMinerWalkToDeliverGood = 72;
inline constexpr std::uint16_t kGdJobWalkToObject = 73;
inline constexpr std::uint16_t kGdJobHitTargetRange2 = 74;
inline constexpr std::uint16_t kGdJobForesterCheckPlant = 75;
inline constexpr std::uint16_t kGdJobForesterSearchForWork = 76;
inline constexpr std::uint16_t kGdJobForesterWalkToWork = 77;
inline constexpr std::uint16_t kGdJobForesterPlant = 78;
inline constexpr std::uint16_t kGdJobForesterWalkHome = 79;
inline constexpr std::uint16_t kGdJobCorpseCollectorWalkHome = 80;
inline constexpr std::uint16_t kGdJobMeleeAbility = 81;
inline constexpr std::uint16_t kGdJobFarmerWaitForWork = 82;
inline constexpr std::uint16_t kGdJobOrcRegenerate = 83;
inline constexpr std::uint16_t kGdJobFarmerWalkToSow = 84;
inline constexpr std::uint16_t kGdJobFarmerSow = 85;
inline constexpr std::uint16_t kGdJobFarmerWalkHomeSow = 86;
inline constexpr std::uint16_t kGdJobCorpseCollectorCutCorpse = 87;
inline constexpr std::uint16_t kGdJobCorpseCollectorWalkToDeliverGood = 88;
inline constexpr std::uint16_t kGdJobFarmerWalkToHarvest = 89;
inline constexpr std::uint16_t kGdJobFarmerHarvest = 90;
inline constexpr std::uint16_t kGdJobFarmerWalkHomeHarvest = 91;
inline constexpr std::uint16_t kGdJobCorpseCollectorCheckDrop = 92;
inline constexpr std::uint16_t kGdJobWoodCutterWalkToDeliverGood = 93;
inline constexpr std::uint16_t kGdJobShrineWorkerCheckMana = 94;
inline constexpr std::uint16_t kGdJobFisherSearchForWork = 95;
inline constexpr std::uint16_t kGdJobFisherWalkToWork = 96;
inline constexpr std::uint16_t kGdJobFisherCheckResource = 97;
inline constexpr std::uint16_t kGdJobFisherWork = 98;
inline constexpr std::uint16_t kGdJobFisherWalkHome = 99;
inline constexpr std::uint16_t kGdJobFisherWalkToDeliverGood = 100;
inline constexpr std::uint16_t kGdJobFisherCheckDrop = 101;
inline constexpr std::uint16_t kGdJobWalkToPortal = 102;
inline constexpr std::uint16_t kGdJobPreCast = 103;
inline constexpr std::uint16_t kGdJobBuilderSearchForWork = 104;
inline constexpr std::uint16_t kGdJobReleaseDelay = 105;
inline constexpr std::uint16_t kGdJobPetIdle = 106;
inline constexpr std::uint16_t kGdJobPetWalkToMaster = 107;
inline constexpr std::uint16_t kGdJobAnimalIdle = 108;
inline constexpr std::uint16_t kGdJobAnimalWalkToNewPlace = 109;
inline constexpr std::uint16_t kGdJobWalkToNPC = 110;
inline constexpr std::uint16_t kGdJobCriticalHit = 111;
inline constexpr std::uint16_t kGdJobMinerSearchResource = 112;
inline constexpr std::uint16_t kGdJobMinerWork = 113;
inline constexpr std::uint16_t kGdJobMinerStoopToDropGood = 114;
inline constexpr std::uint16_t kGdJobFeignDeath = 115;
inline constexpr std::uint16_t kGdJob116 = 116;
inline constexpr std::uint16_t kGdJob117 = 117;
inline constexpr std::uint16_t kGdJob118 = 118;
inline constexpr std::uint16_t kGdJobSmithSearchForWork = 119;
inline constexpr std::uint16_t kGdJobSmithWork = 120;
inline constexpr std::uint16_t kGdJobHunterCheckCorpse = 121;
inline constexpr std::uint16_t kGdJobHunterCutCorpse = 122;
inline constexpr std::uint16_t kGdJobHunterCheckDrop = 123;
inline constexpr std::uint16_t kGdJobCorpseRot = 124;
inline constexpr std::uint16_t kGdJobManualWalkToTarget = 125;
inline constexpr std::uint16_t kGdJobHunterSearchForWork = 126;
inline constexpr std::uint16_t kGdJobHunterWalkToTarget = 127;
inline constexpr std::uint16_t kGdJobHunterHitTarget = 128;
inline constexpr std::uint16_t kGdJobHunterWalkToCorpse = 129;
inline constexpr std::uint16_t kGdJob130 = 130;
inline constexpr std::uint16_t kGdJob131 = 131;
inline constexpr std::uint16_t kGdJobHunterWalkHome = 132;
inline constexpr std::uint16_t kGdJobHunterWalkToDeliverGood = 133;
inline constexpr std::uint16_t kGdJobCattleBreederSearchForWork = 134;
inline constexpr std::uint16_t kGdJobCattleBreederFeed = 135;
inline constexpr std::uint16_t kGdJob136 = 136;
inline constexpr std::uint16_t kGdJobCorpseRotWithLoot = 137;
inline constexpr std::uint16_t kGdJobCastResolve = 138;
inline constexpr std::uint16_t kGdJobWalkToMaster = 139;
inline constexpr std::uint16_t kGdJobCheckBattleSleep = 140;
inline constexpr std::uint16_t kGdJobWalkToAttackBuilding = 141;
inline constexpr std::uint16_t kGdJobWarTowerIdle = 142;
inline constexpr std::uint16_t kGdJobGotHit = 143;
inline constexpr std::uint16_t kGdJobWalkBack = 144;
inline constexpr std::uint16_t kGdJobStrafeLeft = 145;
inline constexpr std::uint16_t kGdJobStrafeRight = 146;
inline constexpr std::uint16_t kGdJobStoop = 147;
inline constexpr std::uint16_t kGdJobStandup = 148;
inline constexpr std::uint16_t kGdJobStrike = 149;
inline constexpr std::uint16_t kGdJobStab = 150;
inline constexpr std::uint16_t kGdJobPunch = 151;
// clang-format on

// Job 2 is also the walk of a group member to its place.
inline constexpr std::uint16_t kGdJobGroupWalk = kGdJobStepAside;

// Jobs of a figure waiting for something to do.
inline constexpr std::array<std::uint16_t, 21> kIdleJobs = {
    kGdJobNothing, kGdJobCorpseCollectorSearchForWork, kGdJobWoodCutterSearchTree,
    kGdJobClubMakerSearchForWork, kGdJobStoneMinerSearchStone, kGdJobWarriorNothing,
    kGdJobCarpenterSearchForWork, kGdJobSmelterSearchForWork, kGdJobGathererSearchResource,
    kGdJobShrineWorkerSearchForWork, kGdJobFoodWorkerSearchForWork, kGdJobForesterSearchForWork,
    kGdJobFarmerWaitForWork, kGdJobFisherSearchForWork, kGdJobBuilderSearchForWork, kGdJobPetIdle,
    kGdJobMinerSearchResource, kGdJobSmithSearchForWork, kGdJobHunterSearchForWork,
    kGdJobCattleBreederSearchForWork, kGdJobCheckBattleSleep,
};

// Jobs of a figure busy on its spot, which others walk around rather than push.
inline constexpr std::array<std::uint16_t, 29> kWorkingJobs = {
    kGdJobShrineWorkerCheckDrop, kGdJobCarpenterWork, kGdJobCastPreResolve, kGdJobStartWorkAtBuilding,
    kGdJobBuilderBuild, kGdJobWoodCutterCheckTree, kGdJobWoodCutterCutTree, kGdJobStoneMinerCheckStone,
    kGdJobStoneMinerCrushStone, kGdJobClubMakerWork, kGdJobHitTarget, kGdJobDie, kGdJobCast,
    kGdJobMinerCheckDrop, kGdJobSmelterWork, kGdJobShrineWorkerTakeMana, kGdJobGathererWork, kGdJobPriestWork,
    kGdJobMeleeAbility, kGdJobFarmerSow, kGdJobCorpseCollectorCutCorpse, kGdJobFarmerHarvest,
    kGdJobFisherWork, kGdJobPreCast, kGdJobReleaseDelay, kGdJobMinerWork, kGdJobFeignDeath, kGdJobSmithWork,
    kGdJobCastResolve,
};

// Jobs of a figure on the move (or ready to move), which a walker heading
// the other way may swap places with.
inline constexpr std::array<std::uint16_t, 58> kMovingJobs = {
    kGdJobNothing, kGdJobStepAside, kGdJobWalkToBasePoint, kGdJobWalkToAttackMonument,
    kGdJobCattleBreederWalkToDeliverGood, kGdJobGotoBuildingForWork, kGdJobCattleBreederWalkHome,
    kGdJobCorpseCollectorWalkToCorpse, kGdJobBuilderWalkToBuildPos, kGdJobFarmerWalkToDeliverGood,
    kGdJobWoodCutterSearchTree, kGdJobWoodCutterWalkToTree, kGdJobWoodCutterWalkHome, kGdJobMinerWalkToWork,
    kGdJobStoneMinerSearchStone, kGdJobStoneMinerWalkToStone, kGdJobStoneMinerWalkHome, kGdJobGoto,
    kGdJobWalkToTarget, kGdJobWarriorNothing, kGdJobCarpenterSearchForWork, kGdJobMinerWalkHome,
    kGdJobMinerWalkToDeliverGood, kGdJobShrineWorkerSearchForWork, kGdJobShrineWorkerWalkToMana,
    kGdJobShrineWorkerWalkHome, kGdJobFoodWorkerSearchForWork, kGdJobGathererWalkToResource,
    kGdJobGathererWalkHome, kGdJobGathererWalkToDeliverGood, kGdJobStoneMinerWalkToDeliverGood,
    kGdJobWalkToObject, kGdJobForesterSearchForWork, kGdJobForesterWalkToWork, kGdJobForesterWalkHome,
    kGdJobCorpseCollectorWalkHome, kGdJobFarmerWalkToSow, kGdJobFarmerWalkHomeSow,
    kGdJobCorpseCollectorWalkToDeliverGood, kGdJobFarmerWalkToHarvest, kGdJobFarmerWalkHomeHarvest,
    kGdJobWoodCutterWalkToDeliverGood, kGdJobFisherWalkToWork, kGdJobFisherWalkHome,
    kGdJobFisherWalkToDeliverGood, kGdJobWalkToPortal, kGdJobBuilderSearchForWork, kGdJobPetIdle,
    kGdJobPetWalkToMaster, kGdJobWalkToNPC, kGdJobManualWalkToTarget, kGdJobHunterWalkToTarget,
    kGdJobHunterWalkToCorpse, kGdJobHunterWalkHome, kGdJobHunterWalkToDeliverGood, kGdJobWalkToMaster,
    kGdJobCheckBattleSleep, kGdJobWalkToAttackBuilding,
};

// Idle jobs that a pushed figure leaves to step aside.
inline constexpr std::array<std::uint16_t, 4> kStepAsideJobs = {
    kGdJobNothing, kGdJobWarriorNothing, kGdJobPetIdle, kGdJobCheckBattleSleep,
};

constexpr bool is_idle_job(std::uint16_t code) noexcept {
  return std::find(kIdleJobs.begin(), kIdleJobs.end(), code) != kIdleJobs.end();
}
constexpr bool is_working_job(std::uint16_t code) noexcept {
  return std::find(kWorkingJobs.begin(), kWorkingJobs.end(), code) != kWorkingJobs.end();
}
constexpr bool is_moving_job(std::uint16_t code) noexcept {
  return std::find(kMovingJobs.begin(), kMovingJobs.end(), code) != kMovingJobs.end();
}
constexpr bool steps_aside(std::uint16_t code) noexcept {
  return std::find(kStepAsideJobs.begin(), kStepAsideJobs.end(), code) != kStepAsideJobs.end();
}

}  // namespace rw_game::job
