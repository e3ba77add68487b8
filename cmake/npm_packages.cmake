# Installs the npm packages of DIR's package.json from its lock file, once:
# again only when the lock file changes. The page is bundled with its
# packages (web/), and its browser tests run with theirs (tests/web/);
# Chromium is Debian's, so puppeteer downloads no browser.
#   cmake -DNPM=npm -DDIR=folder -P npm_packages.cmake
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/npm_ci.cmake)
npm_ci(${NPM} ${DIR} installed)
if(NOT installed)
  message(FATAL_ERROR "npm ci failed in ${DIR}")
endif()
