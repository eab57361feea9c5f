# npm_pack_checked(<package> <version> <sha512-hex> <dir>)
# Makes sure <dir>/<package>-<version>.tgz holds the package as the npm
# registry publishes it: fetched with `npm pack` when missing (or straight
# from the registry's address when npm is not installed), then checked
# against the registry's sha512 integrity (in hex). A file with another hash
# is removed and stops the configure.
function(npm_pack_checked package version sha512 dir)
  set(tgz ${dir}/${package}-${version}.tgz)
  file(MAKE_DIRECTORY ${dir})
  if(NOT EXISTS ${tgz})
    find_program(NPM_EXECUTABLE npm)
    if(NPM_EXECUTABLE)
      message(STATUS "Fetching ${package}@${version} from the npm registry")
      execute_process(
        COMMAND ${NPM_EXECUTABLE} pack ${package}@${version} --silent
        WORKING_DIRECTORY ${dir}
        RESULT_VARIABLE npm_rc OUTPUT_VARIABLE npm_out ERROR_VARIABLE npm_err)
      if(NOT npm_rc EQUAL 0 OR NOT EXISTS ${tgz})
        message(FATAL_ERROR "Could not fetch ${package}@${version} with npm pack (${npm_rc}):\n${npm_err}")
      endif()
    else()
      # No npm on this machine: the registry serves the same tarball at a
      # fixed address; the hash below checks it all the same.
      set(url "https://registry.npmjs.org/${package}/-/${package}-${version}.tgz")
      message(STATUS "Fetching ${url}")
      file(DOWNLOAD ${url} ${tgz}.part STATUS dl_status TLS_VERIFY ON)
      list(GET dl_status 0 dl_rc)
      if(NOT dl_rc EQUAL 0)
        file(REMOVE ${tgz}.part)
        message(FATAL_ERROR "Could not fetch ${url}: ${dl_status}")
      endif()
      file(RENAME ${tgz}.part ${tgz})
    endif()
  endif()
  file(SHA512 ${tgz} got_sha512)
  if(NOT got_sha512 STREQUAL sha512)
    file(REMOVE ${tgz})
    message(FATAL_ERROR "${package}-${version}.tgz has SHA-512 ${got_sha512}, expected ${sha512}; refusing it")
  endif()
endfunction()
