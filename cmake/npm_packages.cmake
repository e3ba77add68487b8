# Installs the npm packages of DIR's package.json from its lock file, once:
# again only when the lock file changes. The page is bundled with its
# packages (web/), and its browser tests run with theirs (tests/web/);
# Chromium is Debian's, so puppeteer downloads no browser.
#   cmake -DNPM=npm -DDIR=folder -P npm_packages.cmake
cmake_minimum_required(VERSION 3.25)

file(SHA256 ${DIR}/package-lock.json lock)
set(stamp ${DIR}/node_modules/.installed-from)
if(EXISTS ${stamp})
  file(READ ${stamp} installed)
  if(installed STREQUAL lock)
    return()
  endif()
endif()
set(ENV{PUPPETEER_SKIP_DOWNLOAD} 1)
execute_process(COMMAND ${NPM} ci --no-audit --no-fund --loglevel=error
  WORKING_DIRECTORY ${DIR} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "npm ci failed in ${DIR}")
endif()
file(WRITE ${stamp} ${lock})
