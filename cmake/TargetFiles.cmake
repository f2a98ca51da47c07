# build/target-files.txt: the file name of every program, shared library and
# plug-in the tree declares, one a line, written when the build is generated.
# The same list from a tree configured with tests and one without names the
# files that only the tests build; scripts/package-test.sh checks that the
# package holds none of them.
function(_ulv_collect_target_files dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  set(files ${${out}})
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
      list(APPEND files "$<TARGET_FILE_NAME:${t}>")
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _ulv_collect_target_files(${sub} files)
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

set(_ulv_target_files)
_ulv_collect_target_files(${CMAKE_SOURCE_DIR} _ulv_target_files)
list(JOIN _ulv_target_files "\n" _ulv_target_files)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/target-files.txt CONTENT "${_ulv_target_files}\n")
