// The dump memo's cell: shared by the save and every guard, one lock.
#pragma once

#include <mutex>
#include <optional>

#include "rw/save/savefile.hpp"

namespace rw_save::detail {

struct MemoCell {
  std::mutex mutex;
  std::optional<MemoState> state;  // absent while the memo is off
};

}  // namespace rw_save::detail
