# Turns the shader pieces into one C++ source: for every piece NAME.wgsl a
# byte array and its length in rw_render::shaders::embedded, named NAME.
# Run as: cmake -DOUT=file.cpp -DPIECES="a.wgsl;b.wgsl" -P embed_wgsl.cmake
set(text "// Generated from the WGSL pieces at build time; do not edit.\n#include <cstddef>\n\nnamespace rw_render::shaders::embedded {\n")
foreach(piece IN LISTS PIECES)
  get_filename_component(name ${piece} NAME_WE)
  file(READ ${piece} hex HEX)
  string(LENGTH "${hex}" hex_len)
  math(EXPR size "${hex_len} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  string(APPEND text "extern const unsigned char ${name}[] = {\n${bytes}0};\n")
  string(APPEND text "extern const std::size_t ${name}_size = ${size};\n")
endforeach()
string(APPEND text "}  // namespace rw_render::shaders::embedded\n")
# Rewrite only on change so the build stays incremental.
if(EXISTS ${OUT})
  file(READ ${OUT} old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE ${OUT} "${text}")
