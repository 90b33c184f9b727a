// Lua patterns over bytes, shared by the string functions of every dialect:
// single-character classes, sets, the quantifiers + * - ?, the anchors ^ and
// $, captures (empty "()" ones included) and balanced spans "%bxy". There
// are no complemented classes, no frontier pattern, no back-references.
//
// A pattern is compiled once per library call and then tried one start
// position at a time:
//
//   auto pat = pattern::compile(bytes);          // or a Syntax error
//   pattern::Matcher m(*pat, &state);
//   std::vector<pattern::Capture> caps;
//   RW_TRY_ASSIGN(auto end, m.match(subject, start, caps));
//   if (end) ...
//
// Matching backtracks on an explicit stack, so neither long subjects nor
// long patterns deepen the native stack. Backtracking can take exponential
// time, so a matcher given a state charges its work to the state's step
// budget (State::charge_work) and stops with the budget's error.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "rw/lua/error.hpp"

namespace rw_lua::vm {
class State;
}

namespace rw_lua::pattern {

// A set of byte values: a named class, "." or a bracketed set.
struct Class {
  std::array<std::uint64_t, 4> bits{};

  bool has(std::uint8_t b) const noexcept { return (bits[b >> 6] >> (b & 63)) & 1; }
  void add(std::uint8_t b) noexcept { bits[b >> 6] |= std::uint64_t{1} << (b & 63); }
  void add_range(std::uint8_t from, std::uint8_t to) noexcept {
    for (unsigned b = from; b <= to; ++b) add(static_cast<std::uint8_t>(b));
  }
  void add_class(const Class& other) noexcept {
    for (std::size_t i = 0; i < bits.size(); ++i) bits[i] |= other.bits[i];
  }
  void negate() noexcept {
    for (auto& w : bits) w = ~w;
  }

  static Class any() noexcept;
  // The class of a letter after "%" (a c d l p s u w x), or nothing.
  static std::optional<Class> named(std::uint8_t letter) noexcept;
};

enum class Quant : std::uint8_t {
  Plus,      // one or more, longest first
  Star,      // zero or more, longest first
  Minus,     // zero or more, shortest first
  Question,  // zero or one, one first
};

struct Pat {
  enum class Kind : std::uint8_t {
    Single,     // one byte of `cls`
    Char,       // the byte `byte`
    Start,      // "^" at the front: only at subject position 0
    End,        // "$" at the back: only at the end of the subject
    Quant,      // a run of `cls`
    QuantChar,  // a run of `byte`
    Open,       // opens a capture
    Close,      // closes the innermost open capture
    Balance,    // a balanced span from `byte` to `close`
  };
  Kind kind = Kind::Char;
  Quant quant = Quant::Star;
  std::uint8_t byte = 0;
  std::uint8_t close = 0;
  Class cls;
};

// One closed capture: the subject bytes [start, end).
struct Capture {
  std::size_t start = 0;
  std::size_t end = 0;
};

// Captures counted by compile (empty "()" ones excluded) may not exceed this.
inline constexpr std::size_t kMaxCaptures = 32;

// Compiles pattern bytes. Fails with a Syntax error whose message is one of
// "malformed pattern (missing arguments to `%b')",
// "malformed pattern (missing `]')", "too many captures".
LuaResult<std::vector<Pat>> compile(std::string_view pattern);

// Whether the first element is the start anchor.
inline bool anchored(const std::vector<Pat>& elems) {
  return !elems.empty() && elems.front().kind == Pat::Kind::Start;
}

inline bool class_matches(const Class& cls, std::uint8_t b) noexcept { return cls.has(b); }

// Appends `cls` as Single, or as Quant when a quantifier byte follows at
// pattern[*pos] (which it then consumes).
void push_quant(std::vector<Pat>& out, const Class& cls, std::string_view pattern, std::size_t* pos);

// Tries compiled patterns; keeps its working lists between attempts, so one
// matcher serves a whole search. With a state, its work is charged to the
// state's step budget; without one it is not bounded.
class Matcher {
 public:
  explicit Matcher(const std::vector<Pat>& elems, vm::State* budget = nullptr) : elems_(&elems), budget_(budget) {}

  // Tries the pattern at `start`. On success returns the offset just past
  // the match and leaves the closed captures in `caps` (in the order they
  // closed); on failure returns nothing. Fails only when the step budget is
  // spent.
  LuaResult<std::optional<std::size_t>> match(std::string_view subject, std::size_t start,
                                              std::vector<Capture>& caps);

  // Continues from element `index` at `pos` with the given open-capture
  // stack (start positions) and capture list.
  LuaResult<std::optional<std::size_t>> match_from(std::size_t index, std::string_view subject, std::size_t pos,
                                                   std::vector<std::size_t>& opens, std::vector<Capture>& caps);

 private:
  struct Choice {
    std::size_t k;       // the quantified element
    std::size_t at;      // where its run starts
    std::size_t len;     // run length being tried
    std::size_t last;    // last length to try
    std::size_t caps;    // capture list length when the element began
    std::size_t trail;   // trail length when the element began
  };
  struct Undo {
    bool closed;        // false: an Open pushed; true: a Close popped `pos`
    std::size_t pos;
  };

  LuaResult<std::optional<std::size_t>> run(std::size_t index, std::string_view subject, std::size_t pos,
                                            std::vector<std::size_t>& opens, std::vector<Capture>& caps);
  // Adds work; charges it to the budget in batches, so that the inner loop
  // only counts.
  static constexpr std::size_t kWorkBatch = 1024;
  LuaStatus work(std::size_t units) {
    pending_ += units;
    if (pending_ < kWorkBatch) return {};
    return flush_work();
  }
  LuaStatus flush_work();

  const std::vector<Pat>* elems_;
  vm::State* budget_;
  std::size_t pending_ = 0;  // work not yet charged
  std::vector<std::size_t> opens_;
  std::vector<Choice> choices_;
  std::vector<Undo> trail_;
};

// One attempt at `start` with a fresh matcher that charges no budget.
std::optional<std::size_t> match_at(const std::vector<Pat>& elems, std::string_view subject, std::size_t start,
                                    std::vector<Capture>& caps);

// The recursive step's entry: tries from element `index` at `pos`.
std::optional<std::size_t> match_here_at(const std::vector<Pat>& elems, std::size_t index, std::string_view subject,
                                         std::size_t pos, std::vector<std::size_t>& opens,
                                         std::vector<Capture>& caps);

}  // namespace rw_lua::pattern
