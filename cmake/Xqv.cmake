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

# xqv_lazy_library(NAME n LIBRARY file [USING target...] [DEFINE macro] [OWN_NAMES_FIRST])
# Makes the target xqv_lazy_<n>, which stands for the shared library `file`
# in a link: it carries one stub per function that the library exports and
# binds them on the first call (platform/lazylib/Xqv.LazyLibrary.h), so the
# library is not loaded at start. USING gives the targets whose include
# folders and compile definitions the library's users need (its headers).
# DEFINE names a macro that the users see defined when the stubs are made.
# OWN_NAMES_FIRST opens it with its own names ahead of the program's (see
# TXqvLazyLibrary::OwnNamesFirst: only for a C library whose memory never
# changes hands with the program's).
# Where stubs cannot be made (another processor, sanitizer builds) the target
# links the library as usual; XQV_LAZY_LIBRARY(n) works either way.
set(XQV_LAZY_STUBS OFF)
if(NOT XQV_FUZZ AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(XQV_LAZY_STUBS ON)
  enable_language(ASM)
endif()
function(xqv_lazy_library)
  cmake_parse_arguments(A "OWN_NAMES_FIRST" "NAME;LIBRARY;DEFINE" "USING" ${ARGN})
  set(target xqv_lazy_${A_NAME})
  if(TARGET ${target})
    return()
  endif()
  get_filename_component(lib "${A_LIBRARY}" REALPATH)
  execute_process(COMMAND "${CMAKE_READELF}" -d "${lib}" OUTPUT_VARIABLE dyn RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT dyn MATCHES "Library soname: \\[([^]]+)\\]")
    message(FATAL_ERROR "xqv_lazy_library: no soname in ${lib}")
  endif()
  set(soname "${CMAKE_MATCH_1}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${lib}")
  set(names "")
  set(asm "")
  set(count 0)
  if(XQV_LAZY_STUBS)
    execute_process(COMMAND "${CMAKE_NM}" -D --defined-only --format=posix "${lib}" OUTPUT_VARIABLE syms RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "xqv_lazy_library: cannot list the symbols of ${lib}")
    endif()
    string(REPLACE "\n" ";" syms "${syms}")
    set(tab "xqv_lazy_tab_${A_NAME}")
    foreach(line IN LISTS syms)
      # Functions only (data cannot be bound late); the default version of
      # a versioned name; not the C++ library's templates that a library
      # happens to export (the program has its own copies of those).
      if(NOT line MATCHES "^([A-Za-z_.$][A-Za-z0-9_.$]*)(@@[^ ]+)? [Ti] ")
        continue()
      endif()
      set(sym "${CMAKE_MATCH_1}")
      if(sym MATCHES "^_Z(N|NK)?(St|9__gnu_cxx)" OR sym MATCHES "^(_init|_fini)$")
        continue()
      endif()
      math(EXPR offset "${count} * 8")
      string(APPEND asm "  .globl ${sym}\n  .hidden ${sym}\n  .type ${sym}, @function\n  .p2align 4\n${sym}:\n"
                        "  movq ${tab}+${offset}(%rip), %r11\n  testq %r11, %r11\n  jz 1f\n  jmp *%r11\n"
                        "1:\n  leaq xqv_lazy_${A_NAME}(%rip), %r10\n  movl $${count}, %r11d\n  jmp xqv_lazy_first_call\n"
                        "  .size ${sym}, .-${sym}\n")
      string(APPEND names "  \"${sym}\" \"\\0\"\n")
      math(EXPR count "${count} + 1")
    endforeach()
  endif()
  set(dir "${CMAKE_BINARY_DIR}/lazylib")
  set(c_text "// Generated by xqv_lazy_library() from ${lib}.\n#include \"Xqv.LazyLibrary.h\"\n")
  if(count GREATER 0)
    string(APPEND c_text "extern void* xqv_lazy_tab_${A_NAME}[];\nstatic const char kNames[] =\n${names}  \"\";\n")
    set(table "xqv_lazy_tab_${A_NAME}")
  else()
    string(APPEND c_text "static void* kTable[1];\nstatic const char kNames[] = \"\";\n")
    set(table "kTable")
  endif()
  set(own 0)
  if(A_OWN_NAMES_FIRST)
    set(own 1)
  endif()
  string(APPEND c_text "__attribute__((visibility(\"hidden\"))) TXqvLazyLibrary xqv_lazy_${A_NAME} = "
                       "{\"${soname}\", kNames, ${table}, ${count}, 0, 0, 0, ${own}};\n")
  file(WRITE "${dir}/${A_NAME}.c.new" "${c_text}")
  configure_file("${dir}/${A_NAME}.c.new" "${dir}/${A_NAME}.c" COPYONLY)
  set(sources "${dir}/${A_NAME}.c")
  if(count GREATER 0)
    math(EXPR bytes "${count} * 8")
    file(WRITE "${dir}/${A_NAME}.S.new"
         "// Generated by xqv_lazy_library() from ${lib}.\n  .bss\n  .p2align 3\n  .globl ${tab}\n  .hidden ${tab}\n${tab}:\n  .zero ${bytes}\n  .text\n${asm}  .section .note.GNU-stack,\"\",@progbits\n")
    configure_file("${dir}/${A_NAME}.S.new" "${dir}/${A_NAME}.S" COPYONLY)
    list(APPEND sources "${dir}/${A_NAME}.S")
  endif()
  add_library(${target} STATIC ${sources})
  set_target_properties(${target} PROPERTIES AUTOMOC OFF LINKER_LANGUAGE C)
  target_link_libraries(${target} PUBLIC xqv_platform_lazylib)
  # Copied now: an imported target is seen only in the folder that found it.
  foreach(using IN LISTS A_USING)
    get_target_property(value ${using} INTERFACE_INCLUDE_DIRECTORIES)
    if(value)
      target_include_directories(${target} SYSTEM INTERFACE ${value})
    endif()
    get_target_property(value ${using} INTERFACE_COMPILE_DEFINITIONS)
    if(value)
      target_compile_definitions(${target} INTERFACE ${value})
    endif()
    get_target_property(value ${using} INTERFACE_COMPILE_OPTIONS)
    if(value)
      target_compile_options(${target} INTERFACE ${value})
    endif()
  endforeach()
  if(count EQUAL 0)
    target_link_libraries(${target} PUBLIC "${A_LIBRARY}")
  elseif(A_DEFINE)
    target_compile_definitions(${target} INTERFACE ${A_DEFINE})
  endif()
endfunction()
