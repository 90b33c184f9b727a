// 128-bit integers for exact intermediate arithmetic on 64-bit values.
#pragma once

namespace rw_lua::detail {
__extension__ typedef __int128 I128;
__extension__ typedef unsigned __int128 U128;
}  // namespace rw_lua::detail
