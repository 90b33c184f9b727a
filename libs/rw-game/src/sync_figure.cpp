// One figure's share of the "figures" section: the engine record's values by
// offset in a fixed order, then what the figure keeps outside the record.
#include <array>
#include <type_traits>

#include "rw/game/figure_record.hpp"
#include "rw/game/sync.hpp"

namespace rw_game::world::sync {
namespace {

// The figure's engine-record values by offset, each zero-extended from its
// width in the record; offsets the figure does not write hold 0.
struct RecordValues {
  std::array<std::uint64_t, figure::record::kSize> at{};

  explicit RecordValues(const figure::Figure& f) {
    figure::record::visit(f, [this](std::size_t offset, const auto& field) {
      using T = std::remove_cvref_t<decltype(field)>;
      at[offset] = static_cast<std::make_unsigned_t<T>>(field);
    });
  }
  std::uint64_t operator[](std::size_t offset) const { return at[offset]; }
};

void feed_job(SyncHasher& h, const figure::JobRecord& j) {
  for (std::uint64_t v : {std::uint64_t{j.job}, std::uint64_t{j.kind}, std::uint64_t{j.job_flags},
                          std::uint64_t{j.pathing_mode}, std::uint64_t{j.target_kind}, std::uint64_t{j.target},
                          std::uint64_t{j.target_x}, std::uint64_t{j.target_y}, std::uint64_t{j.ability},
                          std::uint64_t{j.ability_level}, std::uint64_t{j.arg}, std::uint64_t{j.walk_x},
                          std::uint64_t{j.walk_y}})
    h.word(v);
}

template <class T, class Feed>
void feed_optional(SyncHasher& h, const std::optional<T>& value, Feed&& feed) {
  if (!value) {
    h.word(0);
    return;
  }
  h.word(1);
  feed(*value);
}

}  // namespace

void hash_figure(SyncHasher& h, const figure::Figure& f) {
  namespace rec = figure::record;
  const RecordValues r(f);
  // Place, identity and links.
  for (std::size_t o : {0, 2, 4, 6, 8, 10, 12, 14, 16, 17, 18, 20, 24, 25, 26, 34, 38}) h.word(r[o]);
  // The 17 stats in record order; the spent part of each from the figure.
  for (std::size_t i = 0; i < figure::kStatCount; ++i) {
    const std::size_t at = rec::kStatOffsets[i];
    for (std::size_t o : {at, at + 2, at + 4, at + 5}) h.word(r[o]);
    h.word(static_cast<std::uint16_t>(f.stats[i].spent));
  }
  for (std::size_t i = 0; i < figure::kEquipmentSlots; ++i) h.word(r[rec::kEquipment + 2 * i]);
  for (std::size_t o : {690, 689, 28, 29, 30, 32, 510}) h.word(r[o]);
  for (std::size_t i = 0; i < 30; ++i) h.word(r[rec::kHate + 2 * i]);
  for (std::size_t i = 0; i < 14; ++i) h.word(r[rec::kMelee + 2 * i]);
  h.word(r[rec::kHead]);
  // The two action flags: a slot with the shot stance, a slot with the shot.
  h.word(f.ranged_type12 ? 1 : 0);
  h.word(f.ranged_type7 ? 1 : 0);
  for (std::size_t o : {422, 423, 424, 425, 426, 430, 517, 507, 509, 506, 515, 421}) h.word(r[o]);
  // The three job records the engine record holds, then the ones it does not.
  feed_job(h, f.job);
  feed_job(h, f.next_job);
  feed_job(h, f.third_job);
  feed_optional(h, f.saved_job, [&](const figure::JobRecord& j) { feed_job(h, j); });
  h.length(f.queued_jobs.size());
  for (const auto& j : f.queued_jobs) feed_job(h, j);
  feed_optional(h, f.manual, [&](const figure::ManualOrder& m) {
    h.word(m.target);
    h.word(m.action);
    h.word(m.sub);
  });
  h.word(f.hold);
  h.text(f.follow_role);
  feed_optional(h, f.route, [&](const figure::Route& route) { h.text(route); });
  feed_optional(h, f.corpse, [&](const figure::CorpsePose& pose) { h.text(pose); });
}

}  // namespace rw_game::world::sync
