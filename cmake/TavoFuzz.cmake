# tavo_fuzzer(<name> SOURCES ... [LIBS ...] [CORPUS dir ...])
#   A libFuzzer target over one reader of outside text.
#   With TAVO_BUILD_FUZZERS (clang, a build folder of its own) it is the
#   fuzzer <name>; the libraries it links must be instrumented too, so that
#   folder is configured with the sanitizers for all code:
#     CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DTAVO_BUILD_FUZZERS=ON \
#       -DTAVO_BUILD_TESTS=OFF -DTAVO_BUILD_BENCHMARKS=OFF \
#       "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
#       "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined"
#     cmake --build build-fuzz --target <name>
#     build-fuzz/.../<name> WORK_DIR <CORPUS dirs> -fork=8 -timeout=2 -max_total_time=1800
#   In the ordinary build with tests, the same source with a replay driver is
#   <name>_replay, and tests/fuzz runs it once over every CORPUS file (the
#   seeds and the regression inputs), as "<name> dirs -runs=0" would.
include_guard(GLOBAL)

function(tavo_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS;CORPUS" ${ARGN})
  if(TAVO_BUILD_FUZZERS)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      message(FATAL_ERROR "TAVO_BUILD_FUZZERS needs clang (CC=clang CXX=clang++)")
    endif()
    add_executable(${name} ${F_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  elseif(TAVO_BUILD_TESTS)
    add_executable(${name}_replay ${F_SOURCES} ${PROJECT_SOURCE_DIR}/tests/fuzz/replay.cpp)
    target_link_libraries(${name}_replay PRIVATE ${F_LIBS})
    target_include_directories(${name}_replay PRIVATE ${PROJECT_SOURCE_DIR})
    set(dirs)
    foreach(d ${F_CORPUS})
      list(APPEND dirs ${CMAKE_CURRENT_SOURCE_DIR}/${d})
    endforeach()
    string(REPLACE ";" "|" dirs "${dirs}")
    set_property(GLOBAL APPEND PROPERTY TAVO_FUZZ_REPLAYS "${name}=${dirs}")
  endif()
endfunction()
