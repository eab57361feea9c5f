# uPlot, the chart library of the live web page: the browser build of the npm
# package "uplot", fetched into the build tree at configure time (never
# committed), checked against the registry's integrity hash and copied beside
# the page (bin/wwwRoot), so the page needs no outside host.
include(${CMAKE_CURRENT_LIST_DIR}/NpmPack.cmake)
set(UPLOT_VERSION 1.6.32)
# The registry's sha512 integrity of uplot-1.6.32.tgz, in hex.
set(UPLOT_SHA512 2883159c6ebccefbb95d751b0b82d010f9e1c0ec41b8bc96d401eda66e882935c89a46cb824332fa369b8cb8122cc6ac36e186cd09bf7a9ded3a4c93c6989023)
# One folder per version, so a new pin never reuses the old files.
set(UPLOT_DIR ${CMAKE_BINARY_DIR}/_deps/uplot-${UPLOT_VERSION})
set(UPLOT_TGZ ${UPLOT_DIR}/uplot-${UPLOT_VERSION}.tgz)

if(NOT EXISTS ${UPLOT_DIR}/package/dist/uPlot.iife.min.js OR NOT EXISTS ${UPLOT_DIR}/package/dist/uPlot.min.css)
  npm_pack_checked(uplot ${UPLOT_VERSION} ${UPLOT_SHA512} ${UPLOT_DIR})
  file(ARCHIVE_EXTRACT INPUT ${UPLOT_TGZ} DESTINATION ${UPLOT_DIR}
       PATTERNS package/dist/uPlot.iife.min.js package/dist/uPlot.min.css package/LICENSE)
endif()

# Beside the page, under the names the page loads.
orpex_install_data(${UPLOT_DIR}/package/dist/uPlot.iife.min.js wwwRoot/uPlot.iife.min.js)
orpex_install_data(${UPLOT_DIR}/package/dist/uPlot.min.css wwwRoot/uPlot.min.css)
orpex_install_data(${UPLOT_DIR}/package/LICENSE wwwRoot/uPlot.LICENSE.txt)
