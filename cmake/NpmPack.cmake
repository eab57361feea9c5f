# npm_pack_checked(<package> <version> <sha512-hex> <dir>)
# Makes sure <dir>/<package>-<version>.tgz holds the package as the npm
# registry publishes it: fetched with `npm pack` when missing, then checked
# against the registry's sha512 integrity (in hex). A file with another hash
# is removed and stops the configure.
function(npm_pack_checked package version sha512 dir)
  set(tgz ${dir}/${package}-${version}.tgz)
  file(MAKE_DIRECTORY ${dir})
  if(NOT EXISTS ${tgz})
    find_program(NPM_EXECUTABLE npm)
    if(NOT NPM_EXECUTABLE)
      message(FATAL_ERROR "npm is needed to fetch ${package} ${version} (Node.js's npm)")
    endif()
    message(STATUS "Fetching ${package}@${version} from the npm registry")
    execute_process(
      COMMAND ${NPM_EXECUTABLE} pack ${package}@${version} --silent
      WORKING_DIRECTORY ${dir}
      RESULT_VARIABLE npm_rc OUTPUT_VARIABLE npm_out ERROR_VARIABLE npm_err)
    if(NOT npm_rc EQUAL 0 OR NOT EXISTS ${tgz})
      message(FATAL_ERROR "Could not fetch ${package}@${version} with npm pack (${npm_rc}):\n${npm_err}")
    endif()
  endif()
  file(SHA512 ${tgz} got_sha512)
  if(NOT got_sha512 STREQUAL sha512)
    file(REMOVE ${tgz})
    message(FATAL_ERROR "${package}-${version}.tgz has SHA-512 ${got_sha512}, expected ${sha512}; refusing it")
  endif()
endfunction()
