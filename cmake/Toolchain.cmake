# Compiler settings shared by every target of the project.

find_program(RW_CCACHE ccache)
if(RW_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${RW_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${RW_CCACHE})
endif()

# Relative paths in debug information and __FILE__, so that a build in another
# checkout of the same sources hits the same cache entries.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)

# The simulation must compute the same floats everywhere: no contraction into
# fused multiply-adds, no fast-math.
add_compile_options(-ffp-contract=off -fno-fast-math)

add_compile_options(-Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wshadow=local)
endif()

if(RW_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(RW_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "RW_FUZZ needs clang (use the 'fuzz' preset)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
