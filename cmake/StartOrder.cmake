# xqv_start_order(TARGET t LIST file)
# Places the functions named in `file` (one name a line, `#` comments; made
# by scripts/start-order.sh) at the head of t's code, in the list's order,
# and drops the sections that nothing reaches. With every function in a
# section of its own (-ffunction-sections), what a start runs then shares a
# few pages instead of touching pages all over the binary.
#
# The list becomes a linker script that only adds an output section before
# the usual .text (INSERT), so the linker's own layout stays as it is. A
# name that is no longer in the program matches no section; a function that
# is not listed stays where it would be anyway: a stale list costs speed,
# never correctness. GNU ld only (the sections' names are GCC's).
function(xqv_start_order)
  cmake_parse_arguments(A "" "TARGET;LIST" "" ${ARGN})
  if(XQV_FUZZ OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR NOT EXISTS "${A_LIST}")
    return()
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${A_LIST}")
  file(STRINGS "${A_LIST}" names REGEX "^[A-Za-z_.$][A-Za-z0-9_.$]*$")
  set(body "")
  foreach(name IN LISTS names)
    if(name MATCHES "^(.+)\\.cold$")
      # The cold part that GCC splits off a function sits in the section
      # of its rarely run code, under the function's name.
      string(APPEND body "    *(.text.unlikely.${CMAKE_MATCH_1})\n")
    else()
      set(also "")
      if(name MATCHES "^(.*[CD])1(E.*)$")
        # A complete-object constructor or destructor is an alias of the
        # base-object one where the two are the same code, and the section
        # carries the base-object name.
        set(base "${CMAKE_MATCH_1}2${CMAKE_MATCH_2}")
        set(also " .text.${base} .text.startup.${base} .text.hot.${base}")
      endif()
      string(APPEND body "    *(.text.${name} .text.startup.${name} .text.hot.${name}${also})\n")
    endif()
  endforeach()
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${A_TARGET}.start-order.ld")
  file(WRITE "${script}.new" "/* Generated from ${A_LIST} by xqv_start_order(). */\nSECTIONS\n{\n"
                             "  .text.start :\n  {\n${body}  }\n}\nINSERT BEFORE .text;\n")
  configure_file("${script}.new" "${script}" COPYONLY)
  target_link_options(${A_TARGET} PRIVATE "LINKER:-T,${script}" LINKER:--gc-sections)
  set_property(TARGET ${A_TARGET} APPEND PROPERTY LINK_DEPENDS "${script}")
endfunction()
