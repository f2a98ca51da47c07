# Precompiled headers shared between targets.
#
# Every test program is compiled against one precompiled set of the headers
# all tests include (gtest, gmock, the test support's sandbox), and, when it
# uses Qt's widgets, the Qt headers most window tests include. The programs'
# and modules' widget layers share a precompiled set of the common widgets. Each set is compiled once, by
# a small holder target (ulvpch_<kind>) whose flags agree with the targets
# that reuse it (position-independent code, Qt's definitions), so the
# compiler accepts it (-Winvalid-pch names any source that cannot).
#
# Targets register through _ulv_pch_test / _ulv_pch_widgets; the sets are
# chosen at the end of the configure, when every target's libraries are
# known. Off by default: with GCC 12 a source compiled against the
# precompiled gtest and gmock (a 135 MB image) took more CPU time than one
# that parsed them (45 s against 40 s for a large test, 6.9 s against 7.7 s
# for an empty one, on a loaded machine). -DULV_PCH=ON turns them on.

option(ULV_PCH "Compile against shared precompiled headers" OFF)

set(ULV_PCH_TEST_HEADERS
  <gtest/gtest.h> <gmock/gmock.h>
  <algorithm> <chrono> <cstdint> <cstring> <filesystem> <fstream> <functional>
  <map> <memory> <optional> <sstream> <string> <thread> <vector>
  ${CMAKE_SOURCE_DIR}/tests/support/sandbox.h)
set(ULV_PCH_WIDGET_HEADERS
  <QApplication> <QWidget> <QDialog> <QDialogButtonBox> <QLabel> <QLineEdit>
  <QPushButton> <QCheckBox> <QComboBox> <QBoxLayout> <QFormLayout> <QKeyEvent>
  <QString> <QTimer>)

function(_ulv_pch_test target)
  if(ULV_PCH)
    set_property(GLOBAL APPEND PROPERTY ULV_PCH_TEST_TARGETS ${target})
  endif()
endfunction()

function(_ulv_pch_widgets target)
  if(ULV_PCH)
    set_property(GLOBAL APPEND PROPERTY ULV_PCH_WIDGET_TARGETS ${target})
  endif()
endfunction()

# The Qt modules (Core, Gui, Widgets, Test) that <target> uses, directly or
# through the libraries it links, sorted.
function(_ulv_qt_modules out target)
  set(seen)
  set(todo ${target})
  set(mods)
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    if(t MATCHES "^Qt6?::(Core|Gui|Widgets|Test)$")
      set(m ${CMAKE_MATCH_1})
      list(APPEND mods ${m} Core)
      if(m STREQUAL "Widgets")
        list(APPEND mods Gui)
      endif()
      continue()
    endif()
    if(NOT TARGET ${t})
      continue()
    endif()
    get_target_property(imported ${t} IMPORTED)
    get_target_property(type ${t} TYPE)
    set(libs)
    if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${t} LINK_LIBRARIES)
      if(direct)
        list(APPEND libs ${direct})
      endif()
    endif()
    get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND libs ${iface})
    endif()
    foreach(lib ${libs})
      if(lib MATCHES "^\\$<LINK_ONLY:([^$<>]+)>$")
        set(lib ${CMAKE_MATCH_1})
      endif()
      if(NOT lib MATCHES "[$<>@]")
        list(APPEND todo ${lib})
      endif()
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES mods)
  list(SORT mods)
  set(${out} ${mods} PARENT_SCOPE)
endfunction()

# The holder of one set: <kind> is "test" or "widgets", <mods> the Qt modules.
function(_ulv_pch_holder out kind mods)
  set(name ulvpch_${kind})
  foreach(m ${mods})
    string(TOLOWER ${m} m)
    string(APPEND name _${m})
  endforeach()
  if(NOT TARGET ${name})
    set(src ${CMAKE_BINARY_DIR}/pch/${name}.cpp)
    file(CONFIGURE OUTPUT ${src} CONTENT "// Compiles the precompiled headers that other targets reuse.\n")
    add_library(${name} OBJECT ${src})
    target_compile_options(${name} PRIVATE ${ULV_WARNINGS})
    # The flags of an executable: position-independent executable code, or
    # the -fPIC that Qt adds to everything that uses it.
    set_target_properties(${name} PROPERTIES
      POSITION_INDEPENDENT_CODE OFF
      CXX_VISIBILITY_PRESET hidden
      VISIBILITY_INLINES_HIDDEN ON)
    target_compile_options(${name} PRIVATE -fPIE)
    set(headers)
    if(kind STREQUAL "test")
      target_link_libraries(${name} PRIVATE ulvtestsupport GTest::gtest GTest::gmock)
      list(APPEND headers ${ULV_PCH_TEST_HEADERS})
    endif()
    if(mods)
      find_package(Qt6 REQUIRED COMPONENTS ${mods})
      foreach(m ${mods})
        target_link_libraries(${name} PRIVATE Qt6::${m})
      endforeach()
      # Qt's definitions and -fPIC come with the modules; the headers only
      # with the widgets.
      if("Widgets" IN_LIST mods)
        list(APPEND headers ${ULV_PCH_WIDGET_HEADERS})
      endif()
      if("Test" IN_LIST mods AND "Widgets" IN_LIST mods)
        list(APPEND headers <QTest>)
      endif()
    endif()
    target_precompile_headers(${name} PRIVATE ${headers})
  endif()
  set(${out} ${name} PARENT_SCOPE)
endfunction()

function(_ulv_pch_finish)
  get_property(tests GLOBAL PROPERTY ULV_PCH_TEST_TARGETS)
  foreach(t ${tests})
    _ulv_qt_modules(mods ${t})
    _ulv_pch_holder(holder test "${mods}")
    set_target_properties(${t} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM ${holder})
  endforeach()
  get_property(widgets GLOBAL PROPERTY ULV_PCH_WIDGET_TARGETS)
  foreach(t ${widgets})
    _ulv_qt_modules(mods ${t})
    if("Widgets" IN_LIST mods)
      _ulv_pch_holder(holder widgets "${mods}")
      set_target_properties(${t} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM ${holder})
    endif()
  endforeach()
endfunction()

cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _ulv_pch_finish)
