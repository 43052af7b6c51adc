# The equation page (DST/WebViews/MathLive/index.html) loads the MathLive
# script and its fonts from mathlive/ beside it: copies exactly those from
# the installed package MATHLIVE (no sounds, no module builds, no types).
# Without the package the page cannot work, so it is removed: the equation
# editor then behaves as without a page.
set(page_dir "${DST}/WebViews/MathLive")
if(MATHLIVE AND EXISTS "${MATHLIVE}/mathlive.min.js" AND IS_DIRECTORY "${MATHLIVE}/fonts")
  file(COPY "${MATHLIVE}/mathlive.min.js" DESTINATION "${page_dir}/mathlive")
  file(COPY "${MATHLIVE}/fonts" DESTINATION "${page_dir}/mathlive" FILES_MATCHING PATTERN "*.woff2")
else()
  message(STATUS "MathLive is not installed (${MATHLIVE}): the equation page is left out")
  file(REMOVE "${page_dir}/index.html")
  file(REMOVE_RECURSE "${page_dir}/mathlive")
endif()
