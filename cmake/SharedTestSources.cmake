# Test sources shared by several test programs of one folder (fixtures,
# loopback peers, file makers) are compiled once.
#
# A folder's test programs often list the same fixture source beside their
# own test file; as a source of each program it would be compiled once per
# program, each time parsing gtest and gmock again. At the end of the folder,
# every source that two or more of its test programs list with the same
# compile settings (include folders, definitions, options, linked libraries)
# moves into one object library, which those programs link instead. The
# objects are the ones the programs would have compiled; only their number
# changes. Programs that run moc over their sources keep theirs.
#
# ulv_add_test registers its programs through _ulv_share_test_sources_of.

function(_ulv_share_test_sources_of target)
  set_property(DIRECTORY APPEND PROPERTY ULV_SHARE_TEST_TARGETS ${target})
  get_property(scheduled DIRECTORY PROPERTY ULV_SHARE_TEST_SCHEDULED)
  if(NOT scheduled)
    set_property(DIRECTORY PROPERTY ULV_SHARE_TEST_SCHEDULED ON)
    cmake_language(DEFER CALL _ulv_share_test_sources)
  endif()
endfunction()

# The properties that decide how a target compiles its sources.
set(_ULV_SHARE_COMPILE_PROPERTIES
  INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FEATURES
  LINK_LIBRARIES CXX_STANDARD CXX_EXTENSIONS CXX_VISIBILITY_PRESET
  VISIBILITY_INLINES_HIDDEN POSITION_INDEPENDENT_CODE)

function(_ulv_share_test_sources)
  get_property(targets DIRECTORY PROPERTY ULV_SHARE_TEST_TARGETS)
  set(keys)
  foreach(t ${targets})
    get_target_property(automoc ${t} AUTOMOC)
    if(automoc)
      continue()
    endif()
    set(signature)
    foreach(p ${_ULV_SHARE_COMPILE_PROPERTIES})
      get_target_property(v ${t} ${p})
      set(_prop_${t}_${p} "${v}")
      if(p STREQUAL "LINK_LIBRARIES")
        # A plain library name (dl, m) changes nothing of the compile.
        set(libs)
        foreach(lib ${v})
          if(TARGET ${lib} OR lib MATCHES "[$<>:]")
            list(APPEND libs ${lib})
          endif()
        endforeach()
        set(v "${libs}")
      endif()
      string(APPEND signature "${p}=${v}\n")
    endforeach()
    get_target_property(sources ${t} SOURCES)
    foreach(s ${sources})
      if(s MATCHES "[$<>]" OR NOT s MATCHES "\\.(cpp|cc|cxx|c)$")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE abs)
      get_source_file_property(generated ${abs} GENERATED)
      if(generated)
        continue()
      endif()
      string(MD5 key "${abs}\n${signature}")
      if(NOT DEFINED _source_${key})
        list(APPEND keys ${key})
        set(_source_${key} ${abs})
      endif()
      list(APPEND _users_${key} ${t})
      set(_spelling_${key}_${t} ${s})
    endforeach()
  endforeach()

  foreach(key ${keys})
    list(LENGTH _users_${key} n)
    if(n LESS 2)
      continue()
    endif()
    list(GET _users_${key} 0 first)
    get_filename_component(stem ${_source_${key}} NAME_WE)
    set(obj ${first}_${stem}_shared)
    add_library(${obj} OBJECT ${_source_${key}})
    foreach(p ${_ULV_SHARE_COMPILE_PROPERTIES})
      set(v "${_prop_${first}_${p}}")
      if(NOT v MATCHES "-NOTFOUND$" AND NOT p STREQUAL "POSITION_INDEPENDENT_CODE")
        set_property(TARGET ${obj} PROPERTY ${p} "${v}")
      endif()
    endforeach()
    # Compiled as the executables compile theirs: position-independent
    # executable code, not a library's -fPIC.
    set_property(TARGET ${obj} PROPERTY POSITION_INDEPENDENT_CODE OFF)
    if(_prop_${first}_POSITION_INDEPENDENT_CODE)
      target_compile_options(${obj} PRIVATE -fPIE)
    endif()
    get_target_property(reuse ${first} PRECOMPILE_HEADERS_REUSE_FROM)
    if(reuse)
      set_property(TARGET ${obj} PROPERTY PRECOMPILE_HEADERS_REUSE_FROM ${reuse})
    else()
      _ulv_pch_test(${obj})
    endif()
    foreach(t ${_users_${key}})
      get_target_property(sources ${t} SOURCES)
      list(REMOVE_ITEM sources ${_spelling_${key}_${t}})
      set_property(TARGET ${t} PROPERTY SOURCES ${sources})
      target_link_libraries(${t} PRIVATE ${obj})
    endforeach()
  endforeach()
endfunction()
