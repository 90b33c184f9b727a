#include "rw/game/jobs.hpp"

#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "rw/assets/des.hpp"
#include "rw/core/text.hpp"

namespace rw_game::job {

namespace {

constexpr std::string_view kSection = "JobData";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Decimal digits after an optional '+', at most `limit`; nothing otherwise.
std::optional<std::uint64_t> read_number(std::string_view text, std::uint64_t limit) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : text) {
    if (!is_digit(c)) return std::nullopt;
    const auto d = static_cast<std::uint64_t>(c - '0');
    if (n > (limit - d) / 10) return std::nullopt;
    n = n * 10 + d;
  }
  return n;
}

// The job code of a row key "J<number>"; nothing for any other key.
std::optional<std::size_t> job_of_key(std::string_view key) {
  if (key.empty() || key.front() != 'J') return std::nullopt;
  const auto n = read_number(key.substr(1), UINT64_MAX);
  if (!n || *n >= kJobCount) return std::nullopt;
  return static_cast<std::size_t>(*n);
}

}  // namespace

std::string JobTableError::display() const {
  if (kind == Kind::NoSection) return "no [JobData] section";
  return rw_core::cat("JobData row ", key, " has a non-numeric value '", value, "'");
}

rw_core::Error JobTableError::to_error() const { return rw_core::Error(rw_core::ErrorKind::Parse, display()); }

const rw_assets::DesBlock* find_block(const rw_assets::DesBlock& block) {
  // Depth first, items in order, without recursion: a built tree may be deep.
  std::vector<const rw_assets::DesBlock*> stack{&block};
  while (!stack.empty()) {
    const rw_assets::DesBlock* b = stack.back();
    stack.pop_back();
    if (b->name == kSection) return b;
    for (auto it = b->items.rbegin(); it != b->items.rend(); ++it)
      if (const auto* child = std::get_if<rw_assets::DesBlock>(&*it)) stack.push_back(child);
  }
  return nullptr;
}

rw_map::Expected<JobTable, JobTableError> JobTable::from_des(const rw_assets::DesBlock& root) {
  const rw_assets::DesBlock* section = find_block(root);
  if (section == nullptr) return rw_map::unexpected(JobTableError{});
  JobTable table;
  for (const auto& item : section->items) {
    const auto* row = std::get_if<rw_assets::DesRecord>(&item);
    if (row == nullptr) continue;
    const auto job = job_of_key(row->key);
    if (!job) continue;
    const auto ms = read_number(rw_core::trim(row->value), UINT32_MAX);
    if (!ms) return rw_map::unexpected(JobTableError{JobTableError::Kind::NonNumeric, row->key, row->value});
    // Milliseconds to whole 100 ms ticks in the upper half; a length past
    // 65,535 ticks is held at that.
    const std::uint64_t ticks = *ms / 100;
    table.rows[*job] = static_cast<std::uint32_t>((ticks > 0xFFFF ? 0xFFFF : ticks) << 16);
  }
  return table;
}

}  // namespace rw_game::job
