# One way to declare every kind of target of the suite.
#
#   ulv_add_library(name [SHARED|STATIC] SOURCES ... [PUBLIC_INCLUDE dir...] [LIBS ...] [PRIVATE_LIBS ...])
#   ulv_add_plugin(name SUFFIX .cgw|.so SOURCES ... [LIBS ...] [EXPORTS sym...])
#   ulv_add_program(name SOURCES ... [LIBS ...])
#   ulv_add_test(name SOURCES ... [LIBS ...] [LABELS ...] [ENV VAR=value ...])
#   ulv_add_fuzzer(name SOURCES ... [LIBS ...] [CORPUS dir])
#   ulv_add_benchmark(name SOURCES ... [LIBS ...])
#
# Programs, plug-ins and shared libraries land in the program folder
# build/bin (found "beside the program" at run time through RUNPATH $ORIGIN);
# `cmake --install` lays out the same folder as <prefix>/lib/ulv with links
# to the programs in <prefix>/bin.

set(ULV_PROGRAM_DIR ${CMAKE_BINARY_DIR}/bin)
set(ULV_TEST_DIR ${CMAKE_BINARY_DIR}/tests)
set(ULV_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/ulv)
file(MAKE_DIRECTORY ${ULV_PROGRAM_DIR})

set(ULV_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)

# A fuzz build instruments every target, not only the harnesses: the libraries
# under test need the coverage counters and the sanitizers to be worth fuzzing.
# Libraries get the counters without the fuzzer's main; sanitized shared
# objects leave the runtime's symbols to the program that loads them.
if(ULV_BUILD_FUZZERS)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ULV_BUILD_FUZZERS needs clang (CC=clang CXX=clang++)")
  endif()
  set(ULV_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=undefined)
  add_compile_options(-fsanitize=fuzzer-no-link ${ULV_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(${ULV_SANITIZE})
  set(ULV_NO_UNDEFINED)
else()
  set(ULV_NO_UNDEFINED -Wl,--no-undefined)
endif()

function(_ulv_common target)
  target_compile_options(${target} PRIVATE ${ULV_WARNINGS})
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    BUILD_RPATH "$ORIGIN;${ULV_PROGRAM_DIR}"
    INSTALL_RPATH "$ORIGIN")
endfunction()

function(ulv_add_library name)
  cmake_parse_arguments(A "SHARED;STATIC" "" "SOURCES;PUBLIC_INCLUDE;LIBS;PRIVATE_LIBS" ${ARGN})
  if(A_SHARED)
    add_library(${name} SHARED ${A_SOURCES})
    set_target_properties(${name} PROPERTIES
      LIBRARY_OUTPUT_DIRECTORY ${ULV_PROGRAM_DIR})
    target_link_options(${name} PRIVATE ${ULV_NO_UNDEFINED})
    install(TARGETS ${name} LIBRARY DESTINATION ${ULV_INSTALL_DIR})
  else()
    add_library(${name} STATIC ${A_SOURCES})
  endif()
  _ulv_common(${name})
  if(A_PUBLIC_INCLUDE)
    target_include_directories(${name} PUBLIC ${A_PUBLIC_INCLUDE})
  endif()
  target_link_libraries(${name} PUBLIC ${A_LIBS} PRIVATE ${A_PRIVATE_LIBS})
endfunction()

# A module loaded at run time by absolute path: no "lib" prefix, its own suffix,
# only the named entry points exported.
function(ulv_add_plugin name)
  cmake_parse_arguments(A "" "SUFFIX;OUTPUT_NAME" "SOURCES;LIBS;EXPORTS" ${ARGN})
  add_library(${name} MODULE ${A_SOURCES})
  _ulv_common(${name})
  if(NOT A_SUFFIX)
    set(A_SUFFIX .so)
  endif()
  if(NOT A_OUTPUT_NAME)
    set(A_OUTPUT_NAME ${name})
  endif()
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ${A_SUFFIX}
    OUTPUT_NAME ${A_OUTPUT_NAME}
    LIBRARY_OUTPUT_DIRECTORY ${ULV_PROGRAM_DIR})
  if(A_EXPORTS)
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
    list(JOIN A_EXPORTS ";\n    " syms)
    file(WRITE ${script} "{\n  global:\n    ${syms};\n  local: *;\n};\n")
    target_link_options(${name} PRIVATE -Wl,--version-script=${script})
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${script})
  endif()
  if(NOT ULV_BUILD_FUZZERS)
    target_link_options(${name} PRIVATE -Wl,--no-undefined -Wl,--no-allow-shlib-undefined)
  endif()
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  install(TARGETS ${name} LIBRARY DESTINATION ${ULV_INSTALL_DIR})
endfunction()

function(ulv_add_program name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  _ulv_common(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ULV_PROGRAM_DIR})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  install(TARGETS ${name} RUNTIME DESTINATION ${ULV_INSTALL_DIR})
  install(CODE "
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(CREATE_LINK \"../${ULV_INSTALL_DIR}/${name}\"
         \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${name}\" SYMBOLIC)")
endfunction()

# A GoogleTest executable registered with ctest, one ctest entry per test case.
function(ulv_add_test name)
  if(NOT ULV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  _ulv_common(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ULV_TEST_DIR})
  target_link_libraries(${name} PRIVATE ${A_LIBS} ulvtestsupport GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    ULV_PROGRAM_DIR="${ULV_PROGRAM_DIR}" ULV_TEST_BINARY_DIR="${ULV_TEST_DIR}"
    ULV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  include(GoogleTest)
  set(props LABELS "${A_LABELS}")
  if(A_ENV)
    list(APPEND props ENVIRONMENT "${A_ENV}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()

# A libFuzzer target (ULV_BUILD_FUZZERS, clang). Without the option the same
# entry point is built against a small driver that replays the corpus, so the
# seeds run as an ordinary test.
function(ulv_add_fuzzer name)
  cmake_parse_arguments(A "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(ULV_BUILD_FUZZERS)
    add_executable(${name} ${A_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${A_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  elseif(ULV_BUILD_TESTS)
    add_executable(${name}_replay ${A_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/fuzz_replay.cpp)
    _ulv_common(${name}_replay)
    target_link_libraries(${name}_replay PRIVATE ${A_LIBS})
    set_target_properties(${name}_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ULV_TEST_DIR})
    if(A_CORPUS)
      add_test(NAME ${name}.corpus COMMAND ${name}_replay ${A_CORPUS})
      set_tests_properties(${name}.corpus PROPERTIES LABELS fuzz)
    endif()
  endif()
endfunction()

function(ulv_add_benchmark name)
  if(NOT ULV_BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  _ulv_common(${name})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/benchmarks)
endfunction()
