# Seeds of fuzz_anofile written by bxannotate, the files the tests save:
# a one-page fax with objects of every kind, its base image and stamp
# embedded, linked, and one of each. The images stay in IMAGES, so that the
# linked files' references resolve while the fuzzer runs; the .ano files go
# to OUT, written in a folder beside it that then takes its place.
#   cmake -DBXANNOTATE=path -DSOURCE=dir -DIMAGES=dir -DOUT=dir -P seeds.cmake
foreach(v BXANNOTATE SOURCE IMAGES OUT)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "seeds.cmake: ${v} is not set")
  endif()
endforeach()

# A private home and registry; a fuzz build's bxannotate keeps no leak
# check (the fonts' exit-time allocations).
set(home ${OUT}.home)
file(REMOVE_RECURSE ${home} ${OUT}.new ${IMAGES})
file(MAKE_DIRECTORY ${home}/root ${home}/run ${IMAGES} ${OUT}.new)
set(ENV{ULV_ROOT} ${home}/root)
set(ENV{HOME} ${home})
set(ENV{XDG_CONFIG_HOME} ${home})
set(ENV{XDG_DATA_HOME} ${home})
set(ENV{XDG_RUNTIME_DIR} ${home}/run)
set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{LC_ALL} C.UTF-8)
set(ENV{ASAN_OPTIONS} detect_leaks=0)

function(bxannotate)
  execute_process(COMMAND ${BXANNOTATE} ${ARGN} RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "seeds.cmake: bxannotate ${ARGN}: ${rc}\n${err}")
  endif()
endfunction()

set(page "&200x150x204x196x1x1")
bxannotate(save ${page} ${home}/page.ano --objects ${SOURCE}/page.txt)
bxannotate(burn ${home}/page.ano ${IMAGES}/fax.tif)
bxannotate(render "&40x20x204x196x1x1" -o ${IMAGES}/stamp.png --objects ${SOURCE}/stamp.txt)
configure_file(${SOURCE}/objects.txt.in ${home}/objects.txt @ONLY)

# Base image and stamps: embedded, linked, and one of each.
foreach(kind embedded:0x22 linked:0x11 embedded-base:0x21 linked-base:0x12)
  string(REPLACE ":" ";" kind ${kind})
  list(GET kind 0 name)
  list(GET kind 1 flags)
  bxannotate(save ${IMAGES}/fax.tif ${OUT}.new/${name}.ano --objects ${home}/objects.txt --flags ${flags})
endforeach()
# The same objects on a blank page.
bxannotate(save ${page} ${OUT}.new/blank-page.ano --objects ${home}/objects.txt)

file(REMOVE_RECURSE ${OUT} ${home})
file(RENAME ${OUT}.new ${OUT})
