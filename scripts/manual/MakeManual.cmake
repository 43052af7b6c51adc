# Makes the program's help (cmake -P, from CMakeLists.txt): SOURCE is this
# folder, WORK the folder the project is made in, PROGRAM the program and
# HELP the folder the website goes to. Every step is checked: a failed
# script, a failed generation or a missing page stops the build.
set(home "${WORK}-home")
file(REMOVE_RECURSE "${WORK}" "${home}" "${HELP}")
file(MAKE_DIRECTORY "${WORK}" "${home}/tmp")
file(COPY "${SOURCE}/make-manual.pas" "${SOURCE}/topics" DESTINATION "${WORK}")
# The manual's template, in the template folder of the program's home.
file(COPY "${SOURCE}/template/" DESTINATION "${home}/Documents/Scrivane/Templates/html/manual")

set(env HOME=${home} XDG_CONFIG_HOME=${home}/config XDG_DATA_HOME=${home}/data XDG_CACHE_HOME=${home}/cache
        TMPDIR=${home}/tmp QT_QPA_PLATFORM=offscreen)
function(run what)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env} "${PROGRAM}" ${ARGN}
                  WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  # A failed generation is logged, not returned: its error lines are marked.
  if(NOT rc EQUAL 0 OR out MATCHES "\\[X\\]|\\(X\\)")
    message(FATAL_ERROR "Could not ${what} (exit code ${rc}):\n${out}\n${err}")
  endif()
endfunction()
run("make manual.xqv" -silent script -file=make-manual.pas)
run("generate the help" manual.xqv -silent build -only=Manual "-output=Manual:${HELP}/index.html")
foreach(page index.html 99.html)
  if(NOT EXISTS "${HELP}/${page}")
    message(FATAL_ERROR "The help has no page ${page}")
  endif()
endforeach()
file(REMOVE_RECURSE "${home}")
