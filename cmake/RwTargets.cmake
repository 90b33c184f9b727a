# rw_library(NAME [DEPS target...] [PRIVATE_DEPS target...] [TEST_ENV VAR=value...]
#            [TEST_PROPERTIES property value...])
#
# Declares the library of the current directory (libs/rw-NAME): one static
# target rw-NAME from src/, public headers under include/rw/NAME/, and, where the
# folders exist, one test program (tests/), one benchmark program (bench/) and
# one fuzz program per file of fuzz/.
function(rw_library name)
  cmake_parse_arguments(RW "" "" "DEPS;PRIVATE_DEPS;TEST_ENV;TEST_PROPERTIES" ${ARGN})
  set(target rw-${name})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                          PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${RW_DEPS} PRIVATE ${RW_PRIVATE_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${target} INTERFACE ${RW_DEPS})
  endif()

  # A test kit (testkit/, test-only): a helper library for the library's tests
  # and benchmarks, and one program per file of testkit/tools/.
  set(kit)
  file(GLOB kit_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/testkit/*.cpp)
  if(kit_srcs AND NOT RW_FUZZ)
    set(kit ${target}-testkit)
    add_library(${kit} STATIC EXCLUDE_FROM_ALL ${kit_srcs})
    target_include_directories(${kit} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/testkit)
    target_link_libraries(${kit} PUBLIC ${target})
    file(GLOB kit_tools CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/testkit/tools/*.cpp)
    foreach(tool IN LISTS kit_tools)
      get_filename_component(tname ${tool} NAME_WE)
      add_executable(${target}-${tname} EXCLUDE_FROM_ALL ${tool})
      target_link_libraries(${target}-${tname} PRIVATE ${kit})
    endforeach()
  endif()

  if(RW_TESTS AND NOT RW_FUZZ)
    file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(tests)
      add_executable(${target}-tests ${tests})
      target_include_directories(${target}-tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
      # rw-core's kit (heap accounting) serves every library's tests.
      target_link_libraries(${target}-tests PRIVATE ${target} ${kit} rw-core-testkit GTest::gtest GTest::gmock
                                                    GTest::gtest_main)
      target_compile_definitions(${target}-tests PRIVATE
        RW_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests")
      gtest_discover_tests(${target}-tests
        TEST_PREFIX "${name}."
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "${RW_TEST_ENV}" ${RW_TEST_PROPERTIES})
    endif()
  endif()

  if(RW_BENCH AND NOT RW_FUZZ)
    file(GLOB_RECURSE benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp)
    if(benches)
      add_executable(${target}-bench ${benches})
      target_link_libraries(${target}-bench PRIVATE ${target} ${kit} rw-core-testkit benchmark::benchmark
                                                    benchmark::benchmark_main)
    endif()
  endif()

  file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*.cpp)
  foreach(f IN LISTS fuzzers)
    get_filename_component(fname ${f} NAME_WE)
    set(ft fuzz-${name}-${fname})
    add_executable(${ft} ${f})
    target_link_libraries(${ft} PRIVATE ${target})
    if(RW_FUZZ)
      target_link_options(${ft} PRIVATE -fsanitize=fuzzer)
    else()
      # Without libFuzzer the target still builds, with a driver that replays
      # the seed inputs kept beside it, so every test run exercises it.
      target_sources(${ft} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/fuzz_replay.cpp)
      set(seeds ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/seeds/${fname})
      if(RW_TESTS AND EXISTS ${seeds})
        add_test(NAME ${name}.fuzz_replay.${fname} COMMAND ${ft} ${seeds})
      endif()
    endif()
  endforeach()
endfunction()

function(rw_add_libraries dirs)
  foreach(dir IN LISTS dirs)
    if(EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
