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
  if(TARGET helperlib_providers)
    add_dependencies(helperlib_providers ulvtest_${stem})
  endif()
endforeach()

if(TARGET helperlib_mutex AND TARGET ulvtest_kernel_peer)
  add_dependencies(helperlib_mutex ulvtest_kernel_peer)
endif()
