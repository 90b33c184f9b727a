// The tests' way to open a save they built: a save that does not open fails
// the test and gives an empty one.
#pragma once

#include <gtest/gtest.h>

#include "rw/save/savefile.hpp"

namespace rw_save {

inline SaveFile opened(const Bytes& bytes) {
  auto save = SaveFile::open(bytes);
  if (!save.ok()) ADD_FAILURE() << save.error().display();
  return std::move(save).value();
}

}  // namespace rw_save
