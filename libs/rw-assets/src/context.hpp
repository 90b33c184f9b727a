// Adds context lines to the error of a failed read.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "rw/core/result.hpp"

namespace rw_assets {

template <class T>
rw_core::Result<T> with_context(rw_core::Result<T> r, std::initializer_list<std::string> lines) {
  if (r.ok()) return r;
  rw_core::Error e = std::move(r).error();
  for (const auto& line : lines) e.context(line);
  return e;
}

}  // namespace rw_assets
