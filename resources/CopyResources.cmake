# Every folder goes beside the executable, except Icons: those are compiled
# into the program.
file(GLOB children LIST_DIRECTORIES true "${SRC}/*")
foreach(child IN LISTS children)
  get_filename_component(name "${child}" NAME)
  if(IS_DIRECTORY "${child}" AND NOT name STREQUAL "Icons")
    file(COPY "${child}" DESTINATION "${DST}")
  endif()
endforeach()
include("${CMAKE_CURRENT_LIST_DIR}/CopyMathLive.cmake")
