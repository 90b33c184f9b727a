// Coverage of a chunk's payload: labelled byte ranges that say which bytes
// were decoded as which field and which are only carried, so that a reader
// can check that nothing in a save goes unaccounted for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rw/core/result.hpp"

namespace rw_save {

// The label of bytes that no other span of their chunk covers.
inline constexpr std::string_view kNotDecoded = "not decoded";

struct Span {
  std::string label;
  std::size_t start = 0;  // in the chunk's inflated payload
  std::size_t end = 0;    // start <= end <= payload length; may be empty
  std::uint32_t chunk = 0;  // raw id of the chunk
  bool opaque = false;      // carried without being decoded

  bool operator==(const Span&) const = default;
};

// The spans being built for one chunk.
class CoverageBuilder {
 public:
  // Appends the span, or refuses one that does not lie inside the payload
  // (internal error; the builder is unchanged).
  rw_core::Status push(std::uint32_t chunk, std::size_t start, std::size_t end, std::string_view label, bool opaque,
                       std::size_t payload_length);

  const std::vector<Span>& spans() const noexcept { return spans_; }
  std::vector<Span> take() && { return std::move(spans_); }

 private:
  std::vector<Span> spans_;
};

// One opaque "not decoded" span for every maximal run of payload bytes that
// no span of `chunk` covers, in offset order.
std::vector<Span> gaps(const std::vector<Span>& spans, std::uint32_t chunk, std::size_t payload_length);

// The spans of `chunk` (those of other chunks are left out) with its gaps
// added, sorted stably by (start, end).
std::vector<Span> seal(const std::vector<Span>& spans, std::uint32_t chunk, std::size_t payload_length);

}  // namespace rw_save
