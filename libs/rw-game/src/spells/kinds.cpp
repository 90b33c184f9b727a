#include "rw/game/spells/kinds.hpp"

#include <algorithm>
#include <array>

namespace rw_game::spells {
namespace {

// The lines each job runs, in table order. Jobs 53, 54 and 125 run no line.
constexpr std::uint16_t kJob1[] = {1, 159, 234};
constexpr std::uint16_t kJob2[] = {2, 45, 166};
constexpr std::uint16_t kJob3[] = {3};
constexpr std::uint16_t kJob4[] = {5};
constexpr std::uint16_t kJob5[] = {7};
constexpr std::uint16_t kJob6[] = {6};
constexpr std::uint16_t kJob7[] = {85};
constexpr std::uint16_t kJob8[] = {14, 235};
constexpr std::uint16_t kJob9[] = {10};
constexpr std::uint16_t kJob10[] = {87};
constexpr std::uint16_t kJob11[] = {4};
constexpr std::uint16_t kJob12[] = {9};
constexpr std::uint16_t kJob13[] = {16};
constexpr std::uint16_t kJob14[] = {18, 240};
constexpr std::uint16_t kJob15[] = {21, 167};
constexpr std::uint16_t kJob16[] = {11};
constexpr std::uint16_t kJob17[] = {13, 239};
constexpr std::uint16_t kJob18[] = {12};
constexpr std::uint16_t kJob19[] = {15};
constexpr std::uint16_t kJob20[] = {19, 231};
constexpr std::uint16_t kJob21[] = {17};
constexpr std::uint16_t kJob22[] = {22};
constexpr std::uint16_t kJob23[] = {20, 29, 31, 33, 92, 106, 109, 133, 136, 141, 188, 198, 203, 206, 209};
constexpr std::uint16_t kJob24[] = {25};
constexpr std::uint16_t kJob25[] = {23};
constexpr std::uint16_t kJob26[] = {24};
constexpr std::uint16_t kJob27[] = {28};
constexpr std::uint16_t kJob28[] = {32};
constexpr std::uint16_t kJob29[] = {34};
constexpr std::uint16_t kJob30[] = {83};
constexpr std::uint16_t kJob31[] = {35};
constexpr std::uint16_t kJob32[] = {36};
constexpr std::uint16_t kJob33[] = {37};
constexpr std::uint16_t kJob34[] = {38};
constexpr std::uint16_t kJob35[] = {39};
constexpr std::uint16_t kJob36[] = {40};
constexpr std::uint16_t kJob37[] = {41};
constexpr std::uint16_t kJob38[] = {43};
constexpr std::uint16_t kJob39[] = {44};
constexpr std::uint16_t kJob40[] = {48};
constexpr std::uint16_t kJob41[] = {49};
constexpr std::uint16_t kJob42[] = {47};
constexpr std::uint16_t kJob43[] = {50};
constexpr std::uint16_t kJob44[] = {51};
constexpr std::uint16_t kJob45[] = {52};
constexpr std::uint16_t kJob46[] = {53};
constexpr std::uint16_t kJob47[] = {54};
constexpr std::uint16_t kJob48[] = {56};
constexpr std::uint16_t kJob49[] = {58, 230};
constexpr std::uint16_t kJob50[] = {60};
constexpr std::uint16_t kJob51[] = {61};
constexpr std::uint16_t kJob52[] = {30};
constexpr std::uint16_t kJob55[] = {62};
constexpr std::uint16_t kJob56[] = {64};
constexpr std::uint16_t kJob57[] = {65};
constexpr std::uint16_t kJob58[] = {66};
constexpr std::uint16_t kJob59[] = {67, 232};
constexpr std::uint16_t kJob60[] = {68};
constexpr std::uint16_t kJob61[] = {79};
constexpr std::uint16_t kJob62[] = {72};
constexpr std::uint16_t kJob63[] = {70};
constexpr std::uint16_t kJob64[] = {75};
constexpr std::uint16_t kJob65[] = {73};
constexpr std::uint16_t kJob66[] = {69, 238};
constexpr std::uint16_t kJob67[] = {74};
constexpr std::uint16_t kJob68[] = {76};
constexpr std::uint16_t kJob69[] = {46};
constexpr std::uint16_t kJob70[] = {86};
constexpr std::uint16_t kJob71[] = {81};
constexpr std::uint16_t kJob72[] = {55};
constexpr std::uint16_t kJob73[] = {88, 89, 91, 94, 95, 97, 98, 102, 103, 104, 107, 110, 111, 113, 114, 115, 127, 129, 131, 192, 223, 225, 226, 227, 228};
constexpr std::uint16_t kJob74[] = {99};
constexpr std::uint16_t kJob75[] = {101};
constexpr std::uint16_t kJob76[] = {100};
constexpr std::uint16_t kJob77[] = {90};
constexpr std::uint16_t kJob78[] = {117};
constexpr std::uint16_t kJob79[] = {118};
constexpr std::uint16_t kJob80[] = {116};
constexpr std::uint16_t kJob81[] = {105};
constexpr std::uint16_t kJob82[] = {96};
constexpr std::uint16_t kJob83[] = {112};
constexpr std::uint16_t kJob84[] = {108};
constexpr std::uint16_t kJob85[] = {134, 137, 142};
constexpr std::uint16_t kJob86[] = {139, 236};
constexpr std::uint16_t kJob87[] = {135};
constexpr std::uint16_t kJob88[] = {138};
constexpr std::uint16_t kJob89[] = {125};
constexpr std::uint16_t kJob90[] = {130};
constexpr std::uint16_t kJob91[] = {132};
constexpr std::uint16_t kJob92[] = {126};
constexpr std::uint16_t kJob93[] = {123};
constexpr std::uint16_t kJob94[] = {120};
constexpr std::uint16_t kJob95[] = {122, 237};
constexpr std::uint16_t kJob96[] = {143};
constexpr std::uint16_t kJob97[] = {144};
constexpr std::uint16_t kJob98[] = {145};
constexpr std::uint16_t kJob99[] = {119};
constexpr std::uint16_t kJob100[] = {82};
constexpr std::uint16_t kJob101[] = {140};
constexpr std::uint16_t kJob102[] = {146};
constexpr std::uint16_t kJob103[] = {147};
constexpr std::uint16_t kJob104[] = {63};
constexpr std::uint16_t kJob105[] = {148};
constexpr std::uint16_t kJob106[] = {149};
constexpr std::uint16_t kJob107[] = {150};
constexpr std::uint16_t kJob108[] = {151};
constexpr std::uint16_t kJob109[] = {152};
constexpr std::uint16_t kJob110[] = {153};
constexpr std::uint16_t kJob111[] = {154};
constexpr std::uint16_t kJob112[] = {155};
constexpr std::uint16_t kJob113[] = {156};
constexpr std::uint16_t kJob114[] = {157};
constexpr std::uint16_t kJob115[] = {158};
constexpr std::uint16_t kJob116[] = {160};
constexpr std::uint16_t kJob117[] = {128};
constexpr std::uint16_t kJob118[] = {161};
constexpr std::uint16_t kJob119[] = {162};
constexpr std::uint16_t kJob120[] = {163};
constexpr std::uint16_t kJob121[] = {164};
constexpr std::uint16_t kJob122[] = {93};
constexpr std::uint16_t kJob123[] = {165};
constexpr std::uint16_t kJob124[] = {124};
constexpr std::uint16_t kJob126[] = {168};
constexpr std::uint16_t kJob127[] = {169};
constexpr std::uint16_t kJob128[] = {170};
constexpr std::uint16_t kJob129[] = {171};
constexpr std::uint16_t kJob130[] = {172};
constexpr std::uint16_t kJob131[] = {173};
constexpr std::uint16_t kJob132[] = {174};
constexpr std::uint16_t kJob133[] = {178};
constexpr std::uint16_t kJob134[] = {175};
constexpr std::uint16_t kJob135[] = {179};
constexpr std::uint16_t kJob136[] = {176};
constexpr std::uint16_t kJob137[] = {180};
constexpr std::uint16_t kJob138[] = {177};
constexpr std::uint16_t kJob139[] = {181};
constexpr std::uint16_t kJob140[] = {183};
constexpr std::uint16_t kJob141[] = {182};
constexpr std::uint16_t kJob142[] = {184};
constexpr std::uint16_t kJob143[] = {185};
constexpr std::uint16_t kJob144[] = {187};
constexpr std::uint16_t kJob145[] = {229};
constexpr std::uint16_t kJob146[] = {194};
constexpr std::uint16_t kJob147[] = {197};
constexpr std::uint16_t kJob148[] = {200};
constexpr std::uint16_t kJob149[] = {207};
constexpr std::uint16_t kJob150[] = {219};
constexpr std::uint16_t kJob151[] = {186};
constexpr std::uint16_t kJob152[] = {195};
constexpr std::uint16_t kJob153[] = {191};
constexpr std::uint16_t kJob154[] = {215};
constexpr std::uint16_t kJob155[] = {210};
constexpr std::uint16_t kJob156[] = {216};
constexpr std::uint16_t kJob157[] = {199, 233};
constexpr std::uint16_t kJob158[] = {220};
constexpr std::uint16_t kJob159[] = {221};
constexpr std::uint16_t kJob160[] = {222};
constexpr std::uint16_t kJob161[] = {218};
constexpr std::uint16_t kJob162[] = {190, 193, 196, 201, 202, 204, 205, 208, 212, 214, 217};
constexpr std::uint16_t kJob163[] = {189};
constexpr std::uint16_t kJob164[] = {211};
constexpr std::uint16_t kJob165[] = {241};
constexpr std::uint16_t kJob166[] = {213};

constexpr JobLines kJobTable[] = {
    {1, kJob1},
    {2, kJob2},
    {3, kJob3},
    {4, kJob4},
    {5, kJob5},
    {6, kJob6},
    {7, kJob7},
    {8, kJob8},
    {9, kJob9},
    {10, kJob10},
    {11, kJob11},
    {12, kJob12},
    {13, kJob13},
    {14, kJob14},
    {15, kJob15},
    {16, kJob16},
    {17, kJob17},
    {18, kJob18},
    {19, kJob19},
    {20, kJob20},
    {21, kJob21},
    {22, kJob22},
    {23, kJob23},
    {24, kJob24},
    {25, kJob25},
    {26, kJob26},
    {27, kJob27},
    {28, kJob28},
    {29, kJob29},
    {30, kJob30},
    {31, kJob31},
    {32, kJob32},
    {33, kJob33},
    {34, kJob34},
    {35, kJob35},
    {36, kJob36},
    {37, kJob37},
    {38, kJob38},
    {39, kJob39},
    {40, kJob40},
    {41, kJob41},
    {42, kJob42},
    {43, kJob43},
    {44, kJob44},
    {45, kJob45},
    {46, kJob46},
    {47, kJob47},
    {48, kJob48},
    {49, kJob49},
    {50, kJob50},
    {51, kJob51},
    {52, kJob52},
    {55, kJob55},
    {56, kJob56},
    {57, kJob57},
    {58, kJob58},
    {59, kJob59},
    {60, kJob60},
    {61, kJob61},
    {62, kJob62},
    {63, kJob63},
    {64, kJob64},
    {65, kJob65},
    {66, kJob66},
    {67, kJob67},
    {68, kJob68},
    {69, kJob69},
    {70, kJob70},
    {71, kJob71},
    {72, kJob72},
    {73, kJob73},
    {74, kJob74},
    {75, kJob75},
    {76, kJob76},
    {77, kJob77},
    {78, kJob78},
    {79, kJob79},
    {80, kJob80},
    {81, kJob81},
    {82, kJob82},
    {83, kJob83},
    {84, kJob84},
    {85, kJob85},
    {86, kJob86},
    {87, kJob87},
    {88, kJob88},
    {89, kJob89},
    {90, kJob90},
    {91, kJob91},
    {92, kJob92},
    {93, kJob93},
    {94, kJob94},
    {95, kJob95},
    {96, kJob96},
    {97, kJob97},
    {98, kJob98},
    {99, kJob99},
    {100, kJob100},
    {101, kJob101},
    {102, kJob102},
    {103, kJob103},
    {104, kJob104},
    {105, kJob105},
    {106, kJob106},
    {107, kJob107},
    {108, kJob108},
    {109, kJob109},
    {110, kJob110},
    {111, kJob111},
    {112, kJob112},
    {113, kJob113},
    {114, kJob114},
    {115, kJob115},
    {116, kJob116},
    {117, kJob117},
    {118, kJob118},
    {119, kJob119},
    {120, kJob120},
    {121, kJob121},
    {122, kJob122},
    {123, kJob123},
    {124, kJob124},
    {126, kJob126},
    {127, kJob127},
    {128, kJob128},
    {129, kJob129},
    {130, kJob130},
    {131, kJob131},
    {132, kJob132},
    {133, kJob133},
    {134, kJob134},
    {135, kJob135},
    {136, kJob136},
    {137, kJob137},
    {138, kJob138},
    {139, kJob139},
    {140, kJob140},
    {141, kJob141},
    {142, kJob142},
    {143, kJob143},
    {144, kJob144},
    {145, kJob145},
    {146, kJob146},
    {147, kJob147},
    {148, kJob148},
    {149, kJob149},
    {150, kJob150},
    {151, kJob151},
    {152, kJob152},
    {153, kJob153},
    {154, kJob154},
    {155, kJob155},
    {156, kJob156},
    {157, kJob157},
    {158, kJob158},
    {159, kJob159},
    {160, kJob160},
    {161, kJob161},
    {162, kJob162},
    {163, kJob163},
    {164, kJob164},
    {165, kJob165},
    {166, kJob166},
};

constexpr std::uint16_t kLastLine = 241;

// Line -> job, the first entry holding a line winning.
constexpr std::array<std::uint16_t, kLastLine + 1> kJobOfLine = [] {
  std::array<std::uint16_t, kLastLine + 1> out{};
  for (const JobLines& entry : kJobTable) {
    for (const std::uint16_t line : entry.lines) {
      if (out[line] == 0) out[line] = entry.job;
    }
  }
  return out;
}();

}  // namespace

std::uint16_t spell_job(std::uint16_t line) noexcept { return line <= kLastLine ? kJobOfLine[line] : 0; }

std::span<const JobLines> spell_job_table() noexcept { return kJobTable; }

namespace kinds {
namespace {

// The jobs each kind runs. Jobs 10, 53, 54 and 125 have no kind.
constexpr std::uint16_t kKind0[] = {0};
constexpr std::uint16_t kKind1[] = {3, 14, 20, 50, 66, 77, 102, 119, 128};
constexpr std::uint16_t kKind2[] = {1, 4, 103};
constexpr std::uint16_t kKind3[] = {8, 98};
constexpr std::uint16_t kKind4[] = {126, 127};
constexpr std::uint16_t kKind5[] = {2, 81, 97, 143};
constexpr std::uint16_t kKind6[] = {38};
constexpr std::uint16_t kKind7[] = {39};
constexpr std::uint16_t kKind8[] = {48};
constexpr std::uint16_t kKind9[] = {58, 59, 130, 146};
constexpr std::uint16_t kKind10[] = {60};
constexpr std::uint16_t kKind11[] = {11, 13, 29, 31, 32, 40, 43, 45, 47, 56, 57, 74, 75, 76, 78, 79, 80, 87, 88, 89, 90, 131, 145};
constexpr std::uint16_t kKind12[] = {21, 33, 34, 35, 36, 41, 44, 46, 148};
constexpr std::uint16_t kKind13[] = {27, 71, 92, 129};
constexpr std::uint16_t kKind14[] = {64};
constexpr std::uint16_t kKind15[] = {65, 67, 68};
constexpr std::uint16_t kKind16[] = {17, 136, 137};
constexpr std::uint16_t kKind17[] = {86, 120};
constexpr std::uint16_t kKind18[] = {6, 7, 18, 19, 22, 28, 37, 117, 121, 123, 142, 161};
constexpr std::uint16_t kKind19[] = {12};
constexpr std::uint16_t kKind20[] = {42};
constexpr std::uint16_t kKind21[] = {51};
constexpr std::uint16_t kKind22[] = {5, 26, 72};
constexpr std::uint16_t kKind23[] = {23};
constexpr std::uint16_t kKind24[] = {73};
constexpr std::uint16_t kKind25[] = {24};
constexpr std::uint16_t kKind26[] = {149};
constexpr std::uint16_t kKind27[] = {109, 111, 112, 113, 114, 115, 159, 160, 166};
constexpr std::uint16_t kKind28[] = {85};
constexpr std::uint16_t kKind29[] = {9, 16};
constexpr std::uint16_t kKind30[] = {15, 118, 154};
constexpr std::uint16_t kKind31[] = {62, 156};
constexpr std::uint16_t kKind32[] = {61};
constexpr std::uint16_t kKind33[] = {69, 84, 94, 95, 147};
constexpr std::uint16_t kKind34[] = {93};
constexpr std::uint16_t kKind35[] = {55};
constexpr std::uint16_t kKind36[] = {63};
constexpr std::uint16_t kKind37[] = {99};
constexpr std::uint16_t kKind38[] = {70};
constexpr std::uint16_t kKind39[] = {122};
constexpr std::uint16_t kKind40[] = {104, 164};
constexpr std::uint16_t kKind41[] = {52};
constexpr std::uint16_t kKind42[] = {25};
constexpr std::uint16_t kKind43[] = {49};
constexpr std::uint16_t kKind44[] = {151};
constexpr std::uint16_t kKind45[] = {152};
constexpr std::uint16_t kKind46[] = {144, 163};
constexpr std::uint16_t kKind47[] = {155};
constexpr std::uint16_t kKind48[] = {116};
constexpr std::uint16_t kKind49[] = {96};
constexpr std::uint16_t kKind50[] = {162};
constexpr std::uint16_t kKind51[] = {82, 83};
constexpr std::uint16_t kKind52[] = {124};
constexpr std::uint16_t kKind53[] = {91};
constexpr std::uint16_t kKind54[] = {101};
constexpr std::uint16_t kKind55[] = {150};
constexpr std::uint16_t kKind56[] = {158};
constexpr std::uint16_t kKind57[] = {153};
constexpr std::uint16_t kKind58[] = {30, 100};
constexpr std::uint16_t kKind59[] = {105, 107, 108};
constexpr std::uint16_t kKind60[] = {106};
constexpr std::uint16_t kKind61[] = {110};
constexpr std::uint16_t kKind62[] = {132, 133};
constexpr std::uint16_t kKind63[] = {134, 135};
constexpr std::uint16_t kKind64[] = {138, 139};
constexpr std::uint16_t kKind65[] = {140, 141};
constexpr std::uint16_t kKind66[] = {157};
constexpr std::uint16_t kKind67[] = {165};

constexpr KindJobs kKindTable[] = {
    {Kind::Finish, kKind0},
    {Kind::Bolt, kKind1},
    {Kind::Burn, kKind2},
    {Kind::IceStrike, kKind3},
    {Kind::FrostBolt, kKind4},
    {Kind::Heal, kKind5},
    {Kind::HealArea, kKind6},
    {Kind::SentinelHealing, kKind7},
    {Kind::Regenerate, kKind8},
    {Kind::ManaMove, kKind9},
    {Kind::ManaDrain, kKind10},
    {Kind::Modifier, kKind11},
    {Kind::AreaModifier, kKind12},
    {Kind::AreaStrike, kKind13},
    {Kind::AcidCloud, kKind14},
    {Kind::Rain, kKind15},
    {Kind::Missile, kKind16},
    {Kind::RockBullet, kKind17},
    {Kind::Hold, kKind18},
    {Kind::Freeze, kKind19},
    {Kind::ThornShield, kKind20},
    {Kind::Thorns, kKind21},
    {Kind::Cure, kKind22},
    {Kind::Summon, kKind23},
    {Kind::Aura, kKind24},
    {Kind::Petrify, kKind25},
    {Kind::FreezeArea, kKind26},
    {Kind::Ability, kKind27},
    {Kind::Wave, kKind28},
    {Kind::AreaPulse, kKind29},
    {Kind::Hypnotize, kKind30},
    {Kind::Confuse, kKind31},
    {Kind::Amok, kKind32},
    {Kind::Control, kKind33},
    {Kind::Befriend, kKind34},
    {Kind::Forget, kKind35},
    {Kind::Disrupt, kKind36},
    {Kind::Distract, kKind37},
    {Kind::Invisibility, kKind38},
    {Kind::FeignDeath, kKind39},
    {Kind::Illusion, kKind40},
    {Kind::RaiseDead, kKind41},
    {Kind::Pestilence, kKind42},
    {Kind::Hallow, kKind43},
    {Kind::Revenge, kKind44},
    {Kind::Torture, kKind45},
    {Kind::Roots, kKind46},
    {Kind::FeetOfClay, kKind47},
    {Kind::Spark, kKind48},
    {Kind::TowerArrow, kKind49},
    {Kind::Chain, kKind50},
    {Kind::Dispel, kKind51},
    {Kind::Disenchant, kKind52},
    {Kind::Meditation, kKind53},
    {Kind::Conservation, kKind54},
    {Kind::ShiftMana, kKind55},
    {Kind::ShiftLife, kKind56},
    {Kind::Reinforcement, kKind57},
    {Kind::Detect, kKind58},
    {Kind::GroupAbility, kKind59},
    {Kind::Benefactions, kKind60},
    {Kind::Boons, kKind61},
    {Kind::Leech, kKind62},
    {Kind::Sanctify, kKind63},
    {Kind::MindEssence, kKind64},
    {Kind::ElementalEssence, kKind65},
    {Kind::Mutation, kKind66},
    {Kind::FakeHit, kKind67},
};

constexpr std::uint16_t kLastJob = 166;
constexpr std::uint8_t kNoKind = 0xFF;

// Job -> kind.
constexpr std::array<std::uint8_t, kLastJob + 1> kKindOfJob = [] {
  std::array<std::uint8_t, kLastJob + 1> out{};
  out.fill(kNoKind);
  for (const KindJobs& entry : kKindTable) {
    for (const std::uint16_t job : entry.jobs) out[job] = static_cast<std::uint8_t>(entry.kind);
  }
  return out;
}();

// ---- settings, by job ----

template <class S>
struct JobSettings {
  std::uint16_t job;
  S settings;
};

constexpr std::nullopt_t none = std::nullopt;

// curve, damage index, valid target, aggro, self damage, self-damage index, drain
constexpr JobSettings<BoltSettings> kBolt[] = {
    {3, {false, 0, false, true, false, none, false}},   {14, {false, 0, true, true, false, none, false}},
    {20, {false, 0, true, true, false, none, true}},    {50, {false, 0, false, false, false, none, false}},
    {66, {true, 0, true, true, false, none, false}},    {77, {false, 0, true, true, true, 1, false}},
    {102, {false, 0, true, true, false, none, true}},   {119, {false, 0, true, true, false, none, false}},
    {128, {false, 0, false, true, false, none, false}},
};

// start value, first damage, pulse damage, pulse count, pulse interval, inclusive, valid target
constexpr JobSettings<BurnSettings> kBurn[] = {
    {1, {10, 0, 1, 2, 3, true, false}},
    {4, {15, 0, 0, 2, 1, false, true}},
    {103, {10, 0, 1, 2, 3, true, false}},
};

// friends only, amount mode, amount index
constexpr JobSettings<HealSettings> kHeal[] = {
    {2, {false, 0, 0}}, {81, {true, 0, 0}}, {97, {false, 1, 0}}, {143, {false, 2, 0}},
};

constexpr JobSettings<ManaMoveSettings> kManaMove[] = {{58, {1}}, {59, {0}}, {130, {0}}, {146, {2}}};

// Stat changes: stat (amount index), or stat (scaled, amount index, key).
constexpr StatChange plain(std::uint8_t stat, std::uint8_t index) { return {stat, false, index, 0}; }
constexpr StatChange scaled(std::uint8_t stat, std::uint8_t index, std::uint8_t key) { return {stat, true, index, key}; }

constexpr StatChange kWalk0[] = {plain(14, 0)};
constexpr StatChange kArmour2[] = {plain(0, 2)};
constexpr StatChange kAgility0[] = {plain(1, 0)};
constexpr StatChange kStrength0[] = {plain(8, 0)};
constexpr StatChange kBlack0[] = {plain(13, 0)};
constexpr StatChange kWalkScaled[] = {scaled(14, 0, 10)};
constexpr StatChange kAgilityScaled[] = {scaled(1, 0, 10)};
constexpr StatChange kStrengthScaled[] = {scaled(8, 0, 10)};
constexpr StatChange kArmour0[] = {plain(0, 0)};
constexpr StatChange kWisdom0[] = {plain(9, 0)};
constexpr StatChange kStamina0[] = {plain(7, 0)};
constexpr StatChange kFight0[] = {plain(15, 0)};
constexpr StatChange kDexterity0[] = {plain(3, 0)};
constexpr StatChange kStaminaScaled[] = {scaled(7, 0, 10)};
constexpr StatChange kFightScaled[] = {scaled(15, 0, 10)};
constexpr StatChange kDexterityScaled[] = {scaled(3, 0, 10)};
constexpr StatChange kIce0[] = {plain(11, 0)};
constexpr StatChange kFire0[] = {plain(10, 0)};
constexpr StatChange kCharisma0[] = {plain(2, 0)};
constexpr StatChange kMindAndWisdom[] = {scaled(5, 0, 10), scaled(9, 0, 39)};
constexpr StatChange kFourScaled[] = {scaled(3, 0, 10), scaled(1, 1, 39), scaled(15, 2, 43), scaled(14, 3, 44)};

// resist, stats, lowers, product, duration index, second index, refresh, extend, aggro mode
constexpr JobSettings<ModifierSettings> kModifier[] = {
    {11, {10, kWalk0, true, false, 1, 1, true, true, 1}},
    {13, {25, kArmour2, true, true, 0, 1, true, false, 2}},
    {29, {10, kAgility0, true, false, 1, 1, true, true, 1}},
    {31, {10, kStrength0, true, false, 1, 1, true, true, 1}},
    {32, {25, kBlack0, true, false, 1, 1, true, true, 2}},
    {40, {none, kWalkScaled, false, false, 1, 1, true, true, 0}},
    {43, {none, kAgilityScaled, false, false, 1, 1, true, true, 0}},
    {45, {none, kStrengthScaled, false, false, 1, 1, true, true, 0}},
    {47, {none, kArmour0, false, false, 1, 1, false, false, 0}},
    {56, {none, kWisdom0, false, false, 1, 1, true, true, 0}},
    {57, {none, kWisdom0, false, false, 1, 1, true, true, 0}},
    {74, {10, kStamina0, true, false, 1, 1, true, true, 1}},
    {75, {10, kFight0, true, false, 1, 1, true, true, 1}},
    {76, {10, kDexterity0, true, false, 1, 1, true, true, 1}},
    {78, {none, kStaminaScaled, false, false, 1, 1, true, true, 0}},
    {79, {none, kFightScaled, false, false, 1, 1, true, true, 0}},
    {80, {none, kDexterityScaled, false, false, 1, 1, true, true, 0}},
    {87, {25, kIce0, true, false, 1, 1, true, true, 2}},
    {88, {25, kFire0, true, false, 1, 1, true, true, 2}},
    {89, {none, kCharisma0, false, false, 1, 1, true, true, 0}},
    {90, {none, kMindAndWisdom, false, false, 1, 1, true, true, 0}},
    {131, {none, kFire0, false, false, 1, 1, false, true, 0}},
    {145, {none, kFourScaled, false, false, 4, 4, true, true, 0}},
};

constexpr std::uint8_t kArmourStat[] = {0};
constexpr std::uint8_t kWalkStat[] = {14};
constexpr std::uint8_t kAgilityStat[] = {1};
constexpr std::uint8_t kStrengthStat[] = {8};
constexpr std::uint8_t kSixStats[] = {1, 3, 7, 8, 15, 14};
constexpr std::uint8_t kBlackStat[] = {13};

// resist, stats, lowers, hostile, friendly, amount index, radius index, duration index, last
constexpr JobSettings<AreaModifierSettings> kAreaModifier[] = {
    {21, {10, kArmourStat, true, true, false, 1, 0, 2, 1}},
    {33, {none, kWalkStat, true, true, false, 1, 0, 2, 1}},
    {34, {none, kAgilityStat, true, true, false, 1, 0, 2, 1}},
    {35, {none, kStrengthStat, true, true, false, 1, 0, 2, 1}},
    {36, {none, kSixStats, true, true, false, 1, 0, 2, 1}},
    {41, {none, kWalkStat, false, false, true, 1, 0, 2, 1}},
    {44, {none, kAgilityStat, false, false, true, 1, 0, 2, 1}},
    {46, {none, kStrengthStat, false, false, true, 1, 0, 2, 1}},
    {148, {none, kBlackStat, true, true, false, 1, 2, 0, 1}},
};

constexpr JobSettings<AreaStrikeSettings> kAreaStrike[] = {{27, {0}}, {71, {2}}, {92, {1}}, {129, {2}}};

// effect kind, follow-up, physical
constexpr JobSettings<RainSettings> kRain[] = {{65, {13, 14, false}}, {67, {15, 16, false}}, {68, {17, 18, true}}};

constexpr JobSettings<MissileSettings> kMissile[] = {{17, {4}}, {136, {0}}, {137, {0}}};

// first, pair, hold mask, a, b, c, d, e, f, g, h, i, release mode
constexpr HoldSettings kAbilityHold{none, std::pair<std::uint16_t, std::uint32_t>{3, 150}, 0x20, 0, 0, none, 0, 0, 0, 0, 0, 0, 2};
constexpr HoldSettings kAbilityHoldD1{none, std::pair<std::uint16_t, std::uint32_t>{3, 150}, 0x20, 0, 0, none, 1, 0, 0, 0, 0, 0, 2};
constexpr JobSettings<HoldSettings> kHold[] = {
    {6, {none, none, 0x60, 0, 0, none, 0, 1, 1, 0, 0, 0, 6}},
    {7, {10, none, 0x40, 0, 0, none, 0, 0, 1, 0, 0, 1, 4}},
    {18, {none, none, 0x60, 0, 0, none, 0, 1, 0, 0, 0, 0, 6}},
    {19, {none, none, 0x60, 0, 0, none, 0, 1, 1, 0, 0, 0, 6}},
    {22, {10, none, 0x100, 0, 0, none, 0, 0, 0, 1, 0, 0, 1}},
    {28, {none, std::pair<std::uint16_t, std::uint32_t>{6, 10}, 0x20, 0, 0, 1, 0, 1, 0, 0, 0, 0, 2}},
    {37, {10, none, 0x40, 0, 0, none, 0, 1, 1, 0, 0, 1, 4}},
    {117, {10, none, 0x40, 1, 1, none, 0, 0, 1, 0, 0, 1, 4}},
    {121, {none, none, 0, 0, 0, none, 1, 1, 1, 0, 0, 0, 0}},
    {123, {none, none, 0x20, 0, 0, none, 0, 0, 0, 0, 1, 0, 2}},
    {142, {none, none, 0x20, 0, 0, none, 2, 1, 0, 0, 0, 0, 2}},
    {161, {none, none, 0x60, 0, 0, none, 0, 1, 0, 0, 0, 0, 6}},
    {109, kAbilityHold},
    {111, kAbilityHold},
    {112, kAbilityHold},
    {113, kAbilityHold},
    {114, kAbilityHold},
    {115, kAbilityHold},
    {160, kAbilityHold},
    {159, kAbilityHoldD1},
    {166, kAbilityHoldD1},
};

constexpr JobSettings<CureSettings> kCure[] = {{5, {false, 5}}, {26, {false, 23}}, {72, {true, 0}}};

// hold, radius index, interval index, runs index
constexpr JobSettings<AreaPulseSettings> kAreaPulse[] = {{9, {true, 0, 1, 2}}, {16, {false, 2, 1, 0}}};

constexpr JobSettings<HypnotizeSettings> kHypnotize[] = {{15, {false, 0}}, {118, {false, 1}}, {154, {true, none}}};

constexpr JobSettings<ConfuseSettings> kConfuse[] = {{62, {false}}, {156, {true}}};

// value, mode, x, y, z
constexpr JobSettings<ControlSettings> kControl[] = {
    {69, {0, 0, true, false, false}}, {84, {10, 1, true, true, true}}, {94, {0, 1, false, true, false}},
    {95, {0, 0, false, false, false}}, {147, {0, 2, none, true, false}},
};

constexpr JobSettings<IllusionSettings> kIllusion[] = {{104, {false}}, {164, {true}}};
constexpr JobSettings<RootsSettings> kRoots[] = {{144, {true}}, {163, {false}}};
constexpr JobSettings<DispelSettings> kDispel[] = {{82, {true}}, {83, {false}}};
constexpr JobSettings<DetectSettings> kDetect[] = {{30, {false}}, {100, {true}}};
constexpr JobSettings<GroupAbilitySettings> kGroupAbility[] = {{105, {148, true}}, {107, {150, false}}, {108, {151, true}}};

// The job's settings in its kind's table; none when the kind has no settings.
template <class S, std::size_t N>
Settings find(const JobSettings<S> (&table)[N], std::uint16_t job) {
  for (const JobSettings<S>& entry : table) {
    if (entry.job == job) return entry.settings;
  }
  return std::monostate{};
}

Settings settings_of(Kind kind, std::uint16_t job) {
  switch (kind) {
    case Kind::Bolt:
      return find(kBolt, job);
    case Kind::Burn:
      return find(kBurn, job);
    case Kind::Heal:
      return find(kHeal, job);
    case Kind::ManaMove:
      return find(kManaMove, job);
    case Kind::Modifier:
      return find(kModifier, job);
    case Kind::AreaModifier:
      return find(kAreaModifier, job);
    case Kind::AreaStrike:
      return find(kAreaStrike, job);
    case Kind::Rain:
      return find(kRain, job);
    case Kind::Missile:
      return find(kMissile, job);
    case Kind::Hold:
    case Kind::Ability:
      return find(kHold, job);
    case Kind::Cure:
      return find(kCure, job);
    case Kind::AreaPulse:
      return find(kAreaPulse, job);
    case Kind::Hypnotize:
      return find(kHypnotize, job);
    case Kind::Confuse:
      return find(kConfuse, job);
    case Kind::Control:
      return find(kControl, job);
    case Kind::Illusion:
      return find(kIllusion, job);
    case Kind::Roots:
      return find(kRoots, job);
    case Kind::Dispel:
      return find(kDispel, job);
    case Kind::Detect:
      return find(kDetect, job);
    case Kind::GroupAbility:
      return find(kGroupAbility, job);
    default:
      return std::monostate{};
  }
}

}  // namespace

std::optional<HandlerKind> handler_kind(std::uint16_t job) noexcept {
  if (job > kLastJob || kKindOfJob[job] == kNoKind) return std::nullopt;
  const auto kind = static_cast<Kind>(kKindOfJob[job]);
  return HandlerKind{kind, settings_of(kind, job)};
}

std::span<const KindJobs> kind_table() noexcept { return kKindTable; }

}  // namespace kinds
}  // namespace rw_game::spells
