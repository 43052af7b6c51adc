# Helpers shared by every folder of the tree.
#
# A source folder is one static library: xqv_library() takes every .cpp/.h
# directly in the calling folder, names the target after the folder path
# (core/types -> xqv_core_types) and links what DEPS names.
# A test folder is one GoogleTest executable: xqv_test() does the same for
# tests/<path> and registers each test case with CTest.

function(xqv_target_name out dir)
  file(RELATIVE_PATH rel "${XQV_ROOT}" "${dir}")
  string(REPLACE "/" "_" rel "${rel}")
  string(REPLACE "-" "_" rel "${rel}")
  string(REPLACE "." "_" rel "${rel}")
  set(${out} "${rel}" PARENT_SCOPE)
endfunction()

# Adds every direct subfolder of the calling folder that has a CMakeLists.txt.
function(xqv_add_subdirs)
  file(GLOB children CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${child}" AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt")
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# xqv_library([NAME n] [DEPS ...] [PRIVATE_DEPS ...] [EXCLUDE glob...])
function(xqv_library)
  cmake_parse_arguments(A "" "NAME" "DEPS;PRIVATE_DEPS;EXCLUDE" ${ARGN})
  if(A_NAME)
    set(name ${A_NAME})
  else()
    xqv_target_name(rel "${CMAKE_CURRENT_SOURCE_DIR}")
    set(name xqv_${rel})
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  foreach(ex IN LISTS A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
endfunction()

# xqv_test([NAME n] [GUI] [WIDGETS] [XVFB] [SCREENS s] [DEPS ...] [LABELS ...]);
# GUI gives the test a QGuiApplication on the offscreen platform instead of a
# QCoreApplication, WIDGETS a QApplication with the program's look (Fusion,
# light palette, DejaVu Sans, 96 dpi) and a watchdog on unanswered modal
# windows; SCREENS lays out its offscreen screens ("1280x1024@96,1280x1024@144"),
# and under XVFB the first one gives the X server's screen size.
# XVFB runs a WIDGETS test on xcb under an Xvfb server of its own (one per
# test process, so ctest may run them in parallel). WIDGETS and XVFB tests
# render with the font files of tests/support/fonts.conf only; PROJECT_FONTS
# gives a GUI test the same (one that compares pictures).
function(xqv_test)
  cmake_parse_arguments(A "GUI;WIDGETS;XVFB;PROJECT_FONTS" "NAME;SCREENS" "DEPS;LABELS" ${ARGN})
  if(A_NAME)
    set(name ${A_NAME})
  else()
    xqv_target_name(rel "${CMAKE_CURRENT_SOURCE_DIR}")
    string(REGEX REPLACE "^tests_" "" rel "${rel}")
    set(name test_${rel})
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_executable(${name} ${srcs})
  set(platform "offscreen")
  set(labels ${A_LABELS})
  if(A_XVFB)
    set(main xqv_testmain_xvfb)
    set(platform "xcb")
    list(APPEND labels xvfb)
  elseif(A_WIDGETS)
    set(main xqv_testmain_widgets)
  elseif(A_GUI)
    set(main xqv_testmain_gui)
  else()
    set(main xqv_testmain)
  endif()
  target_link_libraries(${name} PRIVATE ${A_DEPS} xqv_testsupport ${main} GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    XQV_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    XQV_BIN_DIR="${XQV_OUTPUT_DIR}")
  # The discovery script keeps only one ENVIRONMENT entry, so the test's
  # variables travel in one, which the test entry unpacks ("|" between them).
  set(environment "QT_QPA_PLATFORM=${platform}|XQV_BIN_DIR=${XQV_OUTPUT_DIR}|XQV_TEST_OUT_DIR=${CMAKE_CURRENT_BINARY_DIR}")
  if(A_SCREENS)
    string(APPEND environment "|XQV_TEST_SCREENS=${A_SCREENS}")
  endif()
  if(A_PROJECT_FONTS)
    string(APPEND environment "|XQV_TEST_FONTS=project")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "XQV_TEST_ENV=${environment}"
               LABELS "${labels}")
endfunction()

# xqv_bench([NAME n] [DEPS ...])
function(xqv_bench)
  cmake_parse_arguments(A "" "NAME" "DEPS" ${ARGN})
  if(A_NAME)
    set(name ${A_NAME})
  else()
    xqv_target_name(rel "${CMAKE_CURRENT_SOURCE_DIR}")
    string(REGEX REPLACE "^bench_" "" rel "${rel}")
    set(name bench_${rel})
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark)
  add_dependencies(xqv_benchmarks ${name})
endfunction()

# xqv_fuzz(NAME n SOURCES ... DEPS ...): a libFuzzer target, only in the
# sanitizer build (XQV_FUZZ=ON with clang). scripts/fuzz.sh runs each one
# for a bounded time.
function(xqv_fuzz)
  cmake_parse_arguments(A "" "NAME" "SOURCES;DEPS" ${ARGN})
  if(NOT XQV_FUZZ)
    return()
  endif()
  add_executable(${A_NAME} ${A_SOURCES})
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS})
  target_link_options(${A_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  add_dependencies(xqv_fuzzers ${A_NAME})
  set_property(GLOBAL APPEND PROPERTY XQV_FUZZ_TARGETS ${A_NAME})
endfunction()
