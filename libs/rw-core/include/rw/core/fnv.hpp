// 64-bit FNV-1a, the system's fingerprint of payloads and decoded pictures.
#pragma once

#include <cstdint>
#include <span>

namespace rw_core {

inline constexpr std::uint64_t kFnv64OffsetBasis = 0xcbf29ce484222325ull;
inline constexpr std::uint64_t kFnv64Prime = 0x100000001b3ull;

// Continues a running hash over more bytes; start from kFnv64OffsetBasis.
constexpr std::uint64_t fnv1a64(std::span<const std::uint8_t> bytes,
                                std::uint64_t hash = kFnv64OffsetBasis) noexcept {
  for (std::uint8_t b : bytes) {
    hash ^= b;
    hash *= kFnv64Prime;
  }
  return hash;
}

}  // namespace rw_core
