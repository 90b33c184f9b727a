#include "rw/save/error.hpp"

#include <ostream>

namespace rw_save {

std::string_view prefix(SaveGameErrorKind kind) noexcept {
  switch (kind) {
    case SaveGameErrorKind::Container: return "save container: ";
    case SaveGameErrorKind::Map: return "map: ";
    case SaveGameErrorKind::Chunk: return "save chunk: ";
  }
  return "save container: ";
}

std::string SaveGameError::display() const {
  std::string out(prefix(kind_));
  out += text_;
  return out;
}

void PrintTo(const SaveGameError& e, std::ostream* os) { *os << e.display(); }

}  // namespace rw_save
