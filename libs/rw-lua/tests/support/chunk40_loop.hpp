// A numeric loop as Lua text and as the 4.0 chunk a compiler makes of it,
// for the executor's benchmark and its budget counters.
#pragma once

#include <cstdint>
#include <vector>

#include "chunk40_writer.hpp"

namespace rw_lua::test_support {

inline constexpr const char* kLoopText =
    "local s = 0 for i = 1, 1000000 do local x = i * 2 if x > 10 then s = s + x else s = s - 1 end end";

// The same loop as the chunk a 4.0 compiler makes of kLoopText.
inline std::vector<std::uint8_t> loop_chunk() {
  using namespace chunk40;
  Function f;
  f.numbers = {1000000};
  f.code = {
      is(PUSHINT, 0),       // 0  s
      is(PUSHINT, 1),       // 1  for i = 1,
      iu(PUSHNUM, 0),       // 2    1000000
      is(PUSHINT, 1),       // 3    step 1
      is(FORPREP, 16),      // 4  -> 21
      iu(GETLOCAL, 1),      // 5  x = i * 2
      is(PUSHINT, 2),       // 6
      iu(MULT),             // 7
      iu(GETLOCAL, 4),      // 8  if x > 10
      is(PUSHINT, 10),      // 9
      is(JMPLE, 5),         // 10 -> 16
      iu(GETLOCAL, 0),      // 11 s = s + x
      iu(GETLOCAL, 4),      // 12
      iu(ADD),              // 13
      iu(SETLOCAL, 0),      // 14
      is(JMP, 3),           // 15 -> 19
      iu(GETLOCAL, 0),      // 16 s = s - 1
      is(ADDI, -1),         // 17
      iu(SETLOCAL, 0),      // 18
      iu(POP, 1),           // 19 end of body: drop x
      is(FORLOOP, -16),     // 20 -> 5
      iu(END),              // 21
  };
  return write(f);
}

}  // namespace rw_lua::test_support
