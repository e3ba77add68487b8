# The page, bsqview.html, made by the native build too, so that the programs
# install and package with it: the web build (web/, BSQLIST_WEB) run inside
# this one, in the build's web/, whenever emscripten (emcmake), esbuild and
# npm are there. BSQLIST_PAGE is AUTO by default (the page when they are
# found, a line saying why not when they are not), ON (they must be there:
# the package's build) or OFF. Included from the top, before
# cmake/packaging.cmake, which installs bsqlist_page when it is set.
set(BSQLIST_PAGE AUTO CACHE STRING
  "Make bsqview.html with emscripten and install it with the programs: AUTO (when emcmake, esbuild and npm are found), ON or OFF")
set_property(CACHE BSQLIST_PAGE PROPERTY STRINGS AUTO ON OFF)
string(TOUPPER "${BSQLIST_PAGE}" page_wanted)
if(page_wanted MATCHES "^(ON|YES|TRUE|Y|1)$")
  set(page_wanted ON)
elseif(page_wanted MATCHES "^(OFF|NO|FALSE|N|0)$")
  set(page_wanted OFF)
elseif(NOT page_wanted STREQUAL "AUTO")
  # Empty, or a page's path, which a build once installed from a web build
  # of its own: a build configured so before makes the page as it now can.
  if(NOT page_wanted STREQUAL "")
    message(WARNING "BSQLIST_PAGE is AUTO, ON or OFF, and the build makes the page itself: "
      "\"${BSQLIST_PAGE}\" read as AUTO")
  endif()
  set(page_wanted AUTO)
  set_property(CACHE BSQLIST_PAGE PROPERTY VALUE AUTO)
endif()

set(bsqlist_page "")
if(page_wanted STREQUAL "OFF")
  message(STATUS "The page bsqview.html: not made (BSQLIST_PAGE=OFF)")
  return()
endif()
# A sanitizer or fuzzer build is for the tests alone and installs nothing.
if(BSQLIST_SANITIZE OR BSQLIST_FUZZ)
  if(page_wanted STREQUAL "ON")
    message(FATAL_ERROR "BSQLIST_PAGE=ON: the page is not made in a sanitizer or fuzzer build")
  endif()
  message(STATUS "The page bsqview.html: not made in a sanitizer or fuzzer build")
  return()
endif()

find_program(BSQLIST_EMCMAKE emcmake)
find_program(BSQLIST_ESBUILD esbuild)
find_program(BSQLIST_NPM npm)
set(page_missing)
foreach(tool EMCMAKE ESBUILD NPM)
  if(NOT BSQLIST_${tool})
    string(TOLOWER ${tool} name)
    list(APPEND page_missing ${name})
  endif()
endforeach()
if(page_missing)
  # "no npm", "no esbuild or npm", "no emcmake, esbuild or npm"
  list(POP_BACK page_missing last)
  list(JOIN page_missing ", " page_missing)
  if(page_missing)
    string(APPEND page_missing " or ")
  endif()
  set(reason "no ${page_missing}${last} found (Debian: apt-get install emscripten esbuild npm)")
  if(page_wanted STREQUAL "ON")
    message(FATAL_ERROR "BSQLIST_PAGE=ON: ${reason}")
  endif()
  message(STATUS "The page bsqview.html: not made, ${reason}")
  return()
endif()

# The web build of the same sources, without its tests (the web build's own
# ctest runs those in Chromium). Built every time the native build is: its
# own dependencies then find in a moment whether anything changed. Only the
# page's target, and with make as a recursive make, sharing the jobs of -j.
set(page_build ${PROJECT_BINARY_DIR}/web)
if(CMAKE_GENERATOR MATCHES "Make")
  set(page_build_command "$(MAKE)" bsqview)
else()
  set(page_build_command ${CMAKE_COMMAND} --build . --target bsqview)
endif()
include(ExternalProject)
ExternalProject_Add(bsqview_page
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${page_build}
  PREFIX ${PROJECT_BINARY_DIR}/web-project
  CONFIGURE_COMMAND ${BSQLIST_EMCMAKE} ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -B ${page_build}
    -G ${CMAKE_GENERATOR} -DBSQLIST_WEB=ON -DBSQLIST_TESTS=OFF -DCMAKE_BUILD_TYPE=Release
    -DESBUILD=${BSQLIST_ESBUILD} -DNPM=${BSQLIST_NPM}
  BUILD_COMMAND ${page_build_command}
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${page_build}/bsqview.html
  INSTALL_COMMAND "")
set(bsqlist_page ${page_build}/bsqview.html)
message(STATUS "The page bsqview.html: made with ${BSQLIST_EMCMAKE} in ${page_build}")
