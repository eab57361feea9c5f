# uPlot, the chart library of the live web page: the browser build of the npm
# package "uplot", fetched into the build tree at configure time (never
# committed), checked against the registry's integrity hash and copied beside
# the page (bin/wwwRoot), so the page needs no outside host.
set(UPLOT_VERSION 1.6.32)
# The registry's sha512 integrity of uplot-1.6.32.tgz, in hex.
set(UPLOT_SHA512 2883159c6ebccefbb95d751b0b82d010f9e1c0ec41b8bc96d401eda66e882935c89a46cb824332fa369b8cb8122cc6ac36e186cd09bf7a9ded3a4c93c6989023)
# One folder per version, so a new pin never reuses the old files.
set(UPLOT_DIR ${CMAKE_BINARY_DIR}/_deps/uplot-${UPLOT_VERSION})
set(UPLOT_TGZ ${UPLOT_DIR}/uplot-${UPLOT_VERSION}.tgz)

if(NOT EXISTS ${UPLOT_DIR}/package/dist/uPlot.iife.min.js OR NOT EXISTS ${UPLOT_DIR}/package/dist/uPlot.min.css)
  file(MAKE_DIRECTORY ${UPLOT_DIR})
  if(NOT EXISTS ${UPLOT_TGZ})
    find_program(NPM_EXECUTABLE npm)
    if(NOT NPM_EXECUTABLE)
      message(FATAL_ERROR "npm is needed to fetch uplot ${UPLOT_VERSION} (Node.js's npm)")
    endif()
    message(STATUS "Fetching uplot@${UPLOT_VERSION} from the npm registry")
    execute_process(
      COMMAND ${NPM_EXECUTABLE} pack uplot@${UPLOT_VERSION} --silent
      WORKING_DIRECTORY ${UPLOT_DIR}
      RESULT_VARIABLE npm_rc OUTPUT_VARIABLE npm_out ERROR_VARIABLE npm_err)
    if(NOT npm_rc EQUAL 0 OR NOT EXISTS ${UPLOT_TGZ})
      message(FATAL_ERROR "Could not fetch uplot@${UPLOT_VERSION} with npm pack (${npm_rc}):\n${npm_err}")
    endif()
  endif()
  file(SHA512 ${UPLOT_TGZ} got_sha512)
  if(NOT got_sha512 STREQUAL UPLOT_SHA512)
    file(REMOVE ${UPLOT_TGZ})
    message(FATAL_ERROR "uplot-${UPLOT_VERSION}.tgz has SHA-512 ${got_sha512}, expected ${UPLOT_SHA512}; refusing it")
  endif()
  file(ARCHIVE_EXTRACT INPUT ${UPLOT_TGZ} DESTINATION ${UPLOT_DIR}
       PATTERNS package/dist/uPlot.iife.min.js package/dist/uPlot.min.css package/LICENSE)
endif()

# Beside the page, under the names the page loads.
configure_file(${UPLOT_DIR}/package/dist/uPlot.iife.min.js ${ORPEX_BIN_DIR}/wwwRoot/uPlot.iife.min.js COPYONLY)
configure_file(${UPLOT_DIR}/package/dist/uPlot.min.css ${ORPEX_BIN_DIR}/wwwRoot/uPlot.min.css COPYONLY)
configure_file(${UPLOT_DIR}/package/LICENSE ${ORPEX_BIN_DIR}/wwwRoot/uPlot.LICENSE.txt COPYONLY)
