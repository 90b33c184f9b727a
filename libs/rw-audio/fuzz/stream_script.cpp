// Reads a music script text into a music library and makes every choice the
// library offers from what it holds. The first byte picks the add-on flags and
// the choices' inputs; the rest is the script text, read both as a track list
// and as a transitions script.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rw/audio/stream.hpp"

namespace {

using namespace rw_audio::stream;

// Answers from the input bytes, cycling.
class BytePick final : public Pick {
 public:
  BytePick(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::size_t pick(std::size_t n) override {
    if (n == 0) __builtin_trap();
    return size_ == 0 ? 0 : data_[next_++ % size_] * 7919u;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t next_ = 0;
};

void check_bounds(const StreamLibrary& library) {
  if (library.types().size() > kMaxTypes || library.tracks().size() > kMaxTracks ||
      library.transitions().size() > kMaxTransitions) {
    __builtin_trap();
  }
  // Types are replaced but never removed, and a track is stored only under a
  // known type.
  for (const auto& [id, track] : library.tracks()) {
    if (track.id != id || library.types().count(track.type_name) == 0) __builtin_trap();
  }
  for (const Transition& t : library.transitions()) {
    if (t.effects.size() > kMaxListItems) __builtin_trap();
  }
  for (const auto& [key, list] : library.regions()) {
    if (list.size() > kMaxRegionsPerMap) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  StreamLibrary library;
  // A text the reader refuses adds nothing.
  if (!library.read_track_list(text, mode & 1, mode & 2).ok()) {
    if (!library.types().empty() || !library.tracks().empty()) __builtin_trap();
    return 0;
  }
  if (!library.read_transitions(text).ok() && !library.transitions().empty()) __builtin_trap();
  check_bounds(library);

  BytePick pick(data, size);
  SelectionInput input;
  input.in_game = mode & 4;
  input.in_movie = mode & 8;
  input.map_quiet = mode & 16;
  input.use_map_plain = mode & 32;
  input.day_time = (mode & 64) ? 0.9f : 0.5f;
  input.events = {MusicEvent::MapStart, MusicEvent::Opener, MusicEvent::Death, MusicEvent::CutsceneEnd};
  if (!library.plains().empty()) input.map = library.plains().begin()->first;
  if (!library.tracks().empty()) {
    input.current = library.tracks().begin()->first;
    input.fight_track = library.tracks().rbegin()->first;
    input.region = std::pair{library.tracks().begin()->first, library.tracks().rbegin()->first};
  }
  const auto selected = library.select(input, 120000, (mode & 128) ? std::optional<std::int64_t>(60000) : std::nullopt,
                                       pick);
  if (selected && library.track(selected->track) == nullptr) __builtin_trap();

  // A few targets keep each input quick.
  std::size_t targets = 0;
  for (const auto& [id, track] : library.tracks()) {
    if (++targets > 16) break;
    (void)library.is_loop(id);
    for (const bool interrupt : {false, true}) {
      const Transition* t = library.find_transition(input.current, id, interrupt, 1000, pick);
      if (t == nullptr) continue;
      if (t < library.transitions().data() || t >= library.transitions().data() + library.transitions().size()) {
        __builtin_trap();
      }
      const TransitionPlan plan = t->plan(50000, 20000, 180000, track.volume);
      if (plan.fades.size() > t->effects.size()) __builtin_trap();
    }
  }
  return 0;
}
