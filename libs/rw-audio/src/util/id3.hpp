// The leading ID3v2 tag of an MPEG audio payload.
#pragma once

#include <cstdint>
#include <optional>

#include "rw/audio/mpeg.hpp"
#include "util/bytes.hpp"

namespace rw_audio::util {

// The tag's declared body size S (the tag ends at S + 10) when the payload
// begins with a tag header: "ID3", major version 2, 3 or 4, a revision byte other
// than 0xFF and a syncsafe size.
inline std::optional<std::uint32_t> id3_tag_size(Bytes payload) {
  if (payload.size() < 10 || !bytes_are(payload, 0, "ID3")) return std::nullopt;
  if (payload[3] < 2 || payload[3] > 4 || payload[4] == 0xFF) return std::nullopt;
  return mpeg::syncsafe(payload.subspan<6, 4>());
}

}  // namespace rw_audio::util
