#include <array>

#include "rw/scriptapi/persist.hpp"
#include "rw/scriptapi/pump.hpp"

namespace rw_scriptapi::pump {

namespace {
constexpr std::uint32_t kUnlistedInterval = 60;
constexpr std::string_view kPrefix = "CGds";
}  // namespace

bool is_event(std::string_view t) noexcept {
  static constexpr std::array<std::string_view, 5> kEvents = {
      "CGdsFigureDeadEvent", "CGdsDialogBegin", "CGdsDialogAnswer", "CGdsDialogEnd", "CGdsAvatarLocalTeleport"};
  for (std::string_view e : kEvents) {
    if (t == e) return true;
  }
  return false;
}

std::uint64_t facts_of(std::string_view t) noexcept {
  CondKind kind = CondKind::Plain;
  if (t == "CGdsConditionLogicalOr") {
    kind = CondKind::Or;
  } else if (t == "CGdsConditionLogicalAnd") {
    kind = CondKind::And;
  } else if (is_event(t)) {
    kind = CondKind::Event;
  } else if (t == "CGdsFigureAlive" || t == "CGdsFigureJob" || t == "CGdsTimeOfDay") {
    kind = CondKind::Fresh;
  }

  std::uint32_t interval = kUnlistedInterval;
  if (t.size() > 3 && t.starts_with(kPrefix)) {
    if (const persist::ClassRow* row = persist::class_by_name(t.substr(kPrefix.size()))) {
      interval = row->kind == persist::NodeKind::Condition ? row->interval : kUnlistedInterval;
    }
  }

  DbRead db = DbRead::None;
  if (t == "CGdsDbVariable" || t == "CGdsDbTimeElapsed") {
    db = DbRead::Var;
  } else if (t == "CGdsQuestBookLookup") {
    db = DbRead::Quest;
  } else if (t == "CGdsPlayerCashRequest") {
    db = DbRead::Copper;
  }
  const bool once = db != DbRead::None || t == "CGdsInventoryLookup";
  const std::uint64_t spend = t == "CGdsClanMember" ? 1 : 0;

  return std::uint64_t{interval} | (std::uint64_t{static_cast<std::uint8_t>(kind)} << 32) |
         (std::uint64_t{static_cast<std::uint8_t>(db)} << 40) | (std::uint64_t{once ? 1u : 0u} << 48) |
         (spend << 56);
}

}  // namespace rw_scriptapi::pump
