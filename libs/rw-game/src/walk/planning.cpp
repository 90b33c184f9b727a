#include "rw/game/walk/planning.hpp"

#include <utility>

#include "rw/game/tick_passes.hpp"
#include "rw/game/walk/job_codes.hpp"
#include "rw/game/world.hpp"
#include "walk_fields.hpp"

namespace rw_game::world {
namespace {

constexpr std::uint16_t kRegionRoute = figure::job_flag::kRegionRoute;
constexpr std::uint8_t kAvatarKind = 10;
constexpr std::uint32_t kStandsFirm = figure::flag::kFrozen | figure::flag::kStays | figure::flag::kNeverGivesWay;
constexpr std::uint16_t kSwitchPending = figure::job_flag::kHoldsJob;  // on the next job

constexpr std::uint8_t kFree = 0;
constexpr std::uint8_t kFixed = 1;
constexpr std::uint8_t kMover = 2;

// The resting square of this thread, all zero.
thread_local std::vector<std::uint8_t> tls_square;

bool friendly(const World& w, std::uint16_t a, const figure::Figure& fa, std::uint16_t b,
              const figure::Figure& fb) {
  if (w.battle_rules) return !enemies(w, a, b);
  return fa.owner == 0 || fb.owner == 0 || fa.owner == fb.owner;
}

// Whether the avatar plans through `o`: an idle friendly figure that would
// step aside.
bool passes_through(const World& w, std::uint16_t avatar_id, const figure::Figure& avatar, std::uint16_t id,
                    const figure::Figure& o) {
  return (o.flags & kStandsFirm) == 0 && job::is_idle_job(o.job.job) &&
         (o.next_job.job_flags & kSwitchPending) == 0 && friendly(w, id, o, avatar_id, avatar) &&
         !job::is_working_job(o.job.job);
}

}  // namespace

void set_route(World& w, std::uint16_t id, std::vector<std::uint32_t> regions) {
  if (regions.empty()) {
    w.routes.erase(id);
  } else {
    w.routes[id] = std::move(regions);
  }
}

void clear_route(World& w, std::uint16_t id) {
  w.routes.erase(id);
  if (const auto it = w.figures.find(id); it != w.figures.end()) it->second.job.job_flags &= ~kRegionRoute;
}

Occupancy::Occupancy(std::uint16_t side, std::size_t figures) : side_(side) {
  dense_ = std::move(tls_square);
  tls_square = {};
  const std::size_t cells = std::size_t{side} * side;
  if (dense_.size() != cells) dense_.assign(cells, kFree);
  touched_.reserve(figures);
}

Occupancy::Occupancy(Occupancy&& other) noexcept
    : dense_(std::move(other.dense_)),
      touched_(std::move(other.touched_)),
      side_(other.side_),
      outside_(std::move(other.outside_)) {
  other.dense_ = {};
  other.touched_ = {};
}

Occupancy::~Occupancy() {
  if (dense_.empty()) return;
  for (const std::uint32_t i : touched_) dense_[i] = kFree;
  tls_square = std::move(dense_);
}

void Occupancy::mark(Cell c, path::Occupant who) {
  if (c.x < side_ && c.y < side_) {
    const std::uint32_t i = std::uint32_t{c.y} * side_ + c.x;
    dense_[i] = who == path::Occupant::Fixed ? kFixed : kMover;
    touched_.push_back(i);
  } else {
    outside_[c] = who;
  }
}

std::optional<path::Occupant> Occupancy::at(Cell c) const {
  if (c.x < side_ && c.y < side_) {
    switch (dense_[std::size_t{c.y} * side_ + c.x]) {
      case kFixed: return path::Occupant::Fixed;
      case kMover: return path::Occupant::Mover;
      default: return std::nullopt;
    }
  }
  const auto it = outside_.find(c);
  if (it == outside_.end()) return std::nullopt;
  return it->second;
}

Occupancy occupancy(const World& w, std::uint16_t planner) {
  Occupancy o(w.grid.edge, w.figures.size());
  const figure::Figure* avatar = nullptr;
  if (const auto it = w.figures.find(planner); it != w.figures.end() && it->second.job.kind == kAvatarKind)
    avatar = &it->second;
  for (const auto& [id, f] : w.figures) {
    if (id == planner || !walk_fields::stands(f)) continue;
    if (avatar != nullptr && passes_through(w, planner, *avatar, id, f)) continue;
    o.mark(f.cell, walk_fields::occupant_kind(f));
  }
  return o;
}

}  // namespace rw_game::world
