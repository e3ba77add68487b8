# Makes the one-file page: bsqview.html with the style sheet, the core's
# script, its WebAssembly (gzipped, as base64) and the page's script (its
# modules bundled) put in place of their markers.
#   cmake -DSOURCE=web -DCORE=bsqview_core.js -DWASM=bsqview_core.wasm.gz.b64
#         -DSCRIPT=bsqview.bundle.js -DVERSION=V -DOUTPUT=bsqview.html -P inline.cmake
cmake_minimum_required(VERSION 3.25) # "@NAME@" is text, not a variable

file(READ ${SOURCE}/bsqview.html page)
file(READ ${SOURCE}/bsqview.css style)
file(READ ${CORE} core)
file(READ ${WASM} wasm)
file(READ ${SCRIPT} script)

# The data block holds base64 alone, which no "</script" can be made of.
if(NOT wasm MATCHES "^[A-Za-z0-9+/]+=*$")
  message(FATAL_ERROR "${WASM} is not base64")
endif()

# A script's text ends at the first "</script"; neither script may hold one.
foreach(part core script)
  string(FIND "${${part}}" "</script" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the ${part} script holds \"</script\" and cannot be inlined")
  endif()
endforeach()

string(FIND "${page}" "@VERSION@" at)
if(at EQUAL -1)
  message(FATAL_ERROR "bsqview.html has no @VERSION@")
endif()
string(REPLACE "@VERSION@" "${VERSION}" page "${page}")

# Each part in place of its marker, in the order they stand in the page; what
# is put in is not searched for markers.
set(made "")
foreach(marker STYLE CORE WASM SCRIPT)
  string(TOLOWER ${marker} part)
  string(FIND "${page}" "@${marker}@" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "bsqview.html has no @${marker}@ after the markers before it")
  endif()
  string(SUBSTRING "${page}" 0 ${at} before)
  string(LENGTH "@${marker}@" length)
  math(EXPR after "${at} + ${length}")
  string(SUBSTRING "${page}" ${after} -1 page)
  string(APPEND made "${before}${${part}}")
endforeach()
file(WRITE ${OUTPUT}.part "${made}${page}")
file(RENAME ${OUTPUT}.part ${OUTPUT})
