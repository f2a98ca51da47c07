# Resource modules: one checked UTF-8 text file per module and language
# (format: docs/RESOURCES.md), placed in the program folder by the build.
#
#   ulv_add_resource_module(<name> SOURCE <file.res> [DESTINATION <dir>])
#
# checks <file.res> with ulvrescheck at build time (a broken module fails the
# build with "<file>:<line>: <message>") and copies it as <name>.res, with the
# icon and bitmap files it names, into the program folder; `cmake --install`
# lays out the same files. The target <name>_res builds with `all`.
# DESTINATION puts it elsewhere instead (test modules beside the tests; those
# are not installed).

ulv_add_program(ulvrescheck
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../tools/ulvrescheck/main.cpp
  LIBS ulvhlps)

function(ulv_add_resource_module name)
  cmake_parse_arguments(A "" "SOURCE;DESTINATION" "" ${ARGN})
  if(NOT A_SOURCE)
    message(FATAL_ERROR "ulv_add_resource_module(${name}): SOURCE is required")
  endif()
  if(NOT IS_ABSOLUTE ${A_SOURCE})
    set(A_SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/${A_SOURCE})
  endif()
  set(dir ${ULV_PROGRAM_DIR})
  if(A_DESTINATION)
    set(dir ${A_DESTINATION})
  endif()
  set(out ${dir}/${name}.res)
  set(dep ${CMAKE_CURRENT_BINARY_DIR}/${name}.res.d)
  add_custom_command(OUTPUT ${out}
    COMMAND ulvrescheck --out ${out} --depfile ${dep} ${A_SOURCE}
    DEPENDS ${A_SOURCE} ulvrescheck
    DEPFILE ${dep}
    COMMENT "Checking resource module ${name}"
    VERBATIM)
  add_custom_target(${name}_res ALL DEPENDS ${out})
  if(A_DESTINATION)
    return()
  endif()
  install(CODE "
    execute_process(COMMAND \"$<TARGET_FILE:ulvrescheck>\"
      --out \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${ULV_INSTALL_DIR}/${name}.res\" \"${A_SOURCE}\"
      RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR \"installing resource module ${name} failed\")
    endif()")
endfunction()

if(ULV_BUILD_TESTS)
  ulv_add_resource_module(ulvtestres
    SOURCE ${CMAKE_CURRENT_LIST_DIR}/../tests/resources/ulvtestres.res
    DESTINATION ${ULV_TEST_DIR})
endif()

# The parser takes outside input: a fuzz target whose seeds replay as a test.
ulv_add_fuzzer(fuzz_resource_parse
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../fuzz/resource_parse.cpp
  LIBS ulvhlps
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/../fuzz/resource_parse)
