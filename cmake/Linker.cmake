# The linker of every target, chosen here once: lld when the compiler driver
# can use it (much faster on the many test programs), the toolchain's default
# otherwise. -DULV_LINKER=default keeps the default; -DULV_LINKER=<name>
# asks for -fuse-ld=<name> (mold, gold, ...).
include(CheckLinkerFlag)

set(ULV_LINKER lld CACHE STRING "Linker passed as -fuse-ld=<name>; 'default' keeps the toolchain's")
if(NOT ULV_LINKER STREQUAL "default")
  string(MAKE_C_IDENTIFIER "ULV_HAVE_LD_${ULV_LINKER}" _ulv_have_linker)
  check_linker_flag(CXX -fuse-ld=${ULV_LINKER} ${_ulv_have_linker})
  if(${_ulv_have_linker})
    add_link_options(-fuse-ld=${ULV_LINKER})
    message(STATUS "Linker: ${ULV_LINKER}")
  else()
    message(STATUS "Linker: ${ULV_LINKER} not usable, the default linker links")
  endif()
endif()
