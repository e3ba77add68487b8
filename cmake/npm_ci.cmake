# npm_stamp(DIR STAMP): the file that tells which lock file DIR's packages
# were installed from.
function(npm_stamp dir stamp)
  set(${stamp} ${dir}/node_modules/.installed-from PARENT_SCOPE)
endfunction()

# npm_ci(NPM DIR OK): installs the npm packages of DIR's package.json from
# its lock file, once: again only when the lock file changes (a stamp in
# DIR/node_modules holds the hash of the lock file installed). Chromium is
# Debian's, so puppeteer downloads no browser. Sets OK to TRUE when the
# packages are there, FALSE when npm ci failed.
function(npm_ci npm dir ok)
  file(SHA256 ${dir}/package-lock.json lock)
  npm_stamp(${dir} stamp)
  if(EXISTS ${stamp})
    file(READ ${stamp} installed)
    if(installed STREQUAL lock)
      set(${ok} TRUE PARENT_SCOPE)
      return()
    endif()
  endif()
  set(ENV{PUPPETEER_SKIP_DOWNLOAD} 1)
  execute_process(COMMAND ${npm} ci --no-audit --no-fund --loglevel=error
    WORKING_DIRECTORY ${dir} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    set(${ok} FALSE PARENT_SCOPE)
    return()
  endif()
  file(WRITE ${stamp} ${lock})
  set(${ok} TRUE PARENT_SCOPE)
endfunction()
