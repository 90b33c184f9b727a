// Reads the speech language slot from a langid.lua text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rw/audio/speech.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto slot = rw_audio::speech::LangId::parse(text);
  if (slot.ok() && slot->value > 6) __builtin_trap();
  if (!slot.ok() && slot.error().context().size() != 1) __builtin_trap();
  return 0;
}
