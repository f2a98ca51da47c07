# How much debug information the build carries, chosen here once for every
# target: ULV_DEBUG_INFO=full (the build type's -g, the default: what a
# developer debugs with), lines (-g1: line tables only, enough for file and
# line in a backtrace) or none (-g0). Less debug information compiles and
# links faster; the code generated is the same. The test programs' own
# sources are at most at `lines` (ULV_TEST_FLAGS); `none` takes theirs away
# too. scripts/test.sh builds with `none`: no test reads debug information.
set(ULV_DEBUG_INFO full CACHE STRING "Debug information: full, lines or none")
set_property(CACHE ULV_DEBUG_INFO PROPERTY STRINGS full lines none)

# Added after the build type's flags; ULV_DEBUG_INFO_TEST_FLAGS after the
# test programs' own (SHELL: keeps CMake from dropping it as a repeat of the
# -g0 before them).
set(ULV_DEBUG_INFO_TEST_FLAGS)
if(ULV_DEBUG_INFO STREQUAL "lines")
  add_compile_options(-g1)
elseif(ULV_DEBUG_INFO STREQUAL "none")
  add_compile_options(-g0)
  set(ULV_DEBUG_INFO_TEST_FLAGS "SHELL:-g0")
elseif(NOT ULV_DEBUG_INFO STREQUAL "full")
  message(FATAL_ERROR "ULV_DEBUG_INFO must be full, lines or none, not '${ULV_DEBUG_INFO}'")
endif()
if(NOT ULV_DEBUG_INFO STREQUAL "full")
  message(STATUS "Debug information: ${ULV_DEBUG_INFO}")
endif()
