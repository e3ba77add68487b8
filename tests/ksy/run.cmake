# Runs a test of docs/bsq.ksy, or says why it is skipped:
#   cmake -DNPM=npm -DDIR=folder -P run.cmake
#       installs the npm packages into DIR from its lock file, once: again
#       only when the lock file changes;
#   cmake -DNODE=node -DNPM=npm -DDIR=folder -DLANGUAGE=javascript|python
#         -DCOMPILER=0.10|0.11 [-DPYTHON=python3] -P run.cmake
#       runs DIR/ksy_test.js for that language and compiler version, a
#       Python parser on PYTHON's kaitaistruct.
# With BSQLIST_KSY_REQUIRED set in the environment, what would be skipped
# fails.
cmake_minimum_required(VERSION 3.25)

macro(skip reason)
  if("$ENV{BSQLIST_KSY_REQUIRED}")
    message(FATAL_ERROR "${reason}")
  endif()
  message("ksy test skipped: ${reason}")
  return()
endmacro()

if(NOT EXISTS "${NPM}" OR (DEFINED LANGUAGE AND NOT EXISTS "${NODE}"))
  skip("node and npm are not installed (Debian: apt-get install nodejs npm)")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/npm_ci.cmake)
if(NOT DEFINED LANGUAGE)
  npm_ci(${NPM} ${DIR} installed)
  if(NOT installed)
    skip("npm ci could not install the packages of tests/ksy/package-lock.json into ${DIR}")
  endif()
  return()
endif()

npm_stamp(${DIR} stamp)
if(NOT EXISTS ${stamp})
  skip("the packages of tests/ksy/package-lock.json are not installed (the test ksy_packages installs them)")
endif()
if(LANGUAGE STREQUAL "python")
  execute_process(COMMAND ${PYTHON} -c "import kaitaistruct"
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL 0)
    skip("${PYTHON} has no kaitaistruct (Debian: apt-get install python3-kaitaistruct)")
  endif()
endif()
set(ENV{KSY_LANGUAGE} ${LANGUAGE})
set(ENV{KSY_COMPILER} ${COMPILER})
set(ENV{KSY_PYTHON} ${PYTHON})
execute_process(COMMAND ${NODE} --test ${DIR}/ksy_test.js RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ksy_test.js (${COMPILER}, ${LANGUAGE}) failed")
endif()
