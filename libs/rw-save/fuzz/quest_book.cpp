// Decodes the input as a quest book; a book that decodes writes back as the
// input.
#include <cstddef>
#include <cstdint>

#include "rw/save/scriptvars.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const rw_save::ByteView bytes(data, size);
  auto book = rw_save::scripts::QuestBook::decode(bytes);
  if (!book.ok()) return 0;
  if (book->encode() != rw_save::Bytes(bytes.begin(), bytes.end())) __builtin_trap();
  return 0;
}
