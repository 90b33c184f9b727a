// The state machines of a map's scripts (chunk 0x1770, version 13): every
// machine with its states, each state's transitions, and each transition's
// conditions and actions, as the retail script runtime writes them. The codec
// gives the words and fields no meaning; encoding is the exact inverse of
// decoding, so encode(decode(p)) == p for every payload that decodes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <variant>
#include <vector>

#include "rw/save/text.hpp"

namespace rw_save {

inline constexpr std::uint16_t kStateMachineChunk = 0x1770;
inline constexpr std::uint16_t kStateMachineVersion = 13;

struct GdCondition;

// One value of a condition or an action. The alternatives' indices are the
// codes of the field patterns: 0 U32, 1 U16, 2 U8, 3 Text, 4 Nested, 5 List.
struct GdField {
  struct U32 {
    std::uint32_t value = 0;
    bool operator==(const U32&) const = default;
  };
  struct U16 {
    std::uint16_t value = 0;
    bool operator==(const U16&) const = default;
  };
  struct U8 {
    std::uint8_t value = 0;
    bool operator==(const U8&) const = default;
  };
  struct Text {
    WStr value;
    bool operator==(const Text&) const = default;
  };
  // A condition inside one of the two logical conditions; owned and copied
  // deeply.
  class Nested {
   public:
    explicit Nested(GdCondition condition);
    Nested(const Nested& other);
    Nested(Nested&&) noexcept;
    Nested& operator=(const Nested& other);
    Nested& operator=(Nested&&) noexcept;
    ~Nested();

    const GdCondition& condition() const { return *condition_; }
    GdCondition& condition() { return *condition_; }
    bool operator==(const Nested& other) const;

   private:
    std::unique_ptr<GdCondition> condition_;
  };
  // Items of the list actions. The count is the number of items, written as
  // a u32 when `wide` is set and as a u16 otherwise.
  struct List {
    bool wide = true;
    std::vector<std::vector<GdField>> items;
    bool operator==(const List&) const;
  };

  std::variant<U32, U16, U8, Text, Nested, List> value;

  std::uint8_t tag() const noexcept { return static_cast<std::uint8_t>(value.index()); }
  bool operator==(const GdField&) const = default;
};

struct GdCondition {
  std::uint32_t kind = 0;  // 1 to 47
  std::vector<GdField> fields;

  // The kind's name in the condition vocabulary; empty for a code outside it.
  std::string_view kind_name() const noexcept;
  bool operator==(const GdCondition&) const = default;
};

struct GdAction {
  std::uint32_t kind = 0;  // 1 to 58
  std::vector<GdField> fields;

  // The kind's name in the action vocabulary; empty for a code outside it.
  std::string_view kind_name() const noexcept;
  bool operator==(const GdAction&) const = default;
};

struct GdTransition {
  WStr name;
  std::array<std::uint32_t, 2> words{};
  std::vector<GdCondition> conditions;
  std::vector<GdAction> actions;

  bool operator==(const GdTransition&) const = default;
};

struct GdState {
  WStr name;
  std::uint32_t value = 0;
  std::vector<GdTransition> transitions;

  bool operator==(const GdState&) const = default;
};

struct GdStateMachineEntry {
  std::array<std::uint32_t, 4> head{};  // head[2]: the number of the map the machine belongs to
  WStr name;
  std::array<std::uint32_t, 7> tail{};
  std::vector<GdState> states;

  bool operator==(const GdStateMachineEntry&) const = default;
};

struct GdStateMachineTable {
  std::vector<GdStateMachineEntry> entries;
  std::uint16_t version = kStateMachineVersion;

  // The payload of a chunk of `version`; only version 13 is read. Every count
  // is tested against its ceiling and the bytes left before its elements are
  // read; conditions nest at most 64 levels. No partial table is returned.
  static Result<GdStateMachineTable> decode(ByteView payload, std::uint16_t version);
  // The payload bytes, for a chunk 0x1770 of version 13.
  Bytes encode() const;

  bool operator==(const GdStateMachineTable&) const = default;
};

}  // namespace rw_save
