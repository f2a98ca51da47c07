# Test companions of the helper library.
#
# tests/modules/<name>.cpp each make a run-time-loaded module
# ulvtest_<name>.so beside the tests with the library built in, as every
# plug-in of a program has it: tests load it to see what a second module of
# the same process sees. Multi-process tests use the platform's helper
# programs (ulvtest_kernel_peer).
if(NOT ULV_BUILD_TESTS)
  return()
endif()

file(GLOB ULVHLPS_TEST_MODULES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/modules/*.cpp)
foreach(src ${ULVHLPS_TEST_MODULES})
  get_filename_component(stem ${src} NAME_WE)
  add_library(ulvtest_${stem} MODULE ${src})
  target_link_libraries(ulvtest_${stem} PRIVATE ulvhlps)
  target_compile_options(ulvtest_${stem} PRIVATE ${ULV_WARNINGS})
  set_target_properties(ulvtest_${stem} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${ULV_TEST_DIR}
    CXX_VISIBILITY_PRESET hidden
    BUILD_RPATH "${ULV_PROGRAM_DIR}")
endforeach()

# Each test program with the companions it loads or starts, so that
# building the test program alone builds them too.
set(ULVHLPS_TEST_COMPANIONS
  helperlib_tests:ulvtest_files_probe
  helperlib_tests:ulvtest_providers_probe
  helperlib_tests:ulvtest_kernel_peer)
foreach(pair ${ULVHLPS_TEST_COMPANIONS})
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 test)
  list(GET pair 1 companion)
  if(TARGET ${test} AND TARGET ${companion})
    add_dependencies(${test} ${companion})
  endif()
endforeach()
