# Makes the one-file page: bsqview.html with the style sheet, the core's
# script and the page's script put in place of their markers.
#   cmake -DSOURCE=web -DCORE=bsqview_core.js -DVERSION=V -DOUTPUT=bsqview.html -P inline.cmake
cmake_minimum_required(VERSION 3.25) # "@NAME@" is text, not a variable

file(READ ${SOURCE}/bsqview.html page)
file(READ ${SOURCE}/bsqview.css style)
file(READ ${CORE} core)
file(READ ${SOURCE}/bsqview.js script)

# A script's text ends at the first "</script"; neither script may hold one.
foreach(part core script)
  string(FIND "${${part}}" "</script" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the ${part} script holds \"</script\" and cannot be inlined")
  endif()
endforeach()

foreach(marker STYLE CORE SCRIPT VERSION)
  string(FIND "${page}" "@${marker}@" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "bsqview.html has no @${marker}@")
  endif()
endforeach()
# The version first: the other parts are not searched for markers.
string(REPLACE "@VERSION@" "${VERSION}" page "${page}")
string(FIND "${page}" "@STYLE@" at)
string(SUBSTRING "${page}" 0 ${at} head)
math(EXPR after "${at} + 7")
string(SUBSTRING "${page}" ${after} -1 page)
string(FIND "${page}" "@CORE@" at)
string(SUBSTRING "${page}" 0 ${at} middle)
math(EXPR after "${at} + 6")
string(SUBSTRING "${page}" ${after} -1 page)
string(FIND "${page}" "@SCRIPT@" at)
string(SUBSTRING "${page}" 0 ${at} between)
math(EXPR after "${at} + 8")
string(SUBSTRING "${page}" ${after} -1 tail)
file(WRITE ${OUTPUT}.part "${head}${style}${middle}${core}${between}${script}${tail}")
file(RENAME ${OUTPUT}.part ${OUTPUT})
