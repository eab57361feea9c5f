# Finds every library the program uses and gives each an imported target.
find_package(Qt5 5.15 REQUIRED COMPONENTS
  Core Gui Widgets PrintSupport SerialPort Sql Network Svg Test LinguistTools WebSockets)
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(ZLIB REQUIRED)
find_package(QCustomPlot REQUIRED)   # Debian's libqcustomplot-dev (Qt 5 build)

pkg_check_modules(JSONCPP REQUIRED IMPORTED_TARGET jsoncpp)
pkg_check_modules(LIBUV REQUIRED IMPORTED_TARGET libuv)
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
pkg_check_modules(QPDF REQUIRED IMPORTED_TARGET libqpdf)
# The same SQLite library Qt's "QSQLITE" driver uses (Debian builds the driver
# against the system library), so that its handle can be read directly.
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)

add_library(deps_jsoncpp INTERFACE)
target_link_libraries(deps_jsoncpp INTERFACE PkgConfig::JSONCPP)
add_library(deps::jsoncpp ALIAS deps_jsoncpp)

add_library(deps_rapidxml INTERFACE)
find_path(RAPIDXML_INCLUDE_DIR rapidxml.hpp PATH_SUFFIXES rapidxml REQUIRED)
target_include_directories(deps_rapidxml SYSTEM INTERFACE ${RAPIDXML_INCLUDE_DIR})
add_library(deps::rapidxml ALIAS deps_rapidxml)

add_library(deps_uv INTERFACE)
target_link_libraries(deps_uv INTERFACE PkgConfig::LIBUV)
add_library(deps::uv ALIAS deps_uv)

add_library(deps_xlsxwriter INTERFACE)
target_link_libraries(deps_xlsxwriter INTERFACE PkgConfig::XLSXWRITER)
add_library(deps::xlsxwriter ALIAS deps_xlsxwriter)

add_library(deps_qrencode INTERFACE)
target_link_libraries(deps_qrencode INTERFACE PkgConfig::QRENCODE)
add_library(deps::qrencode ALIAS deps_qrencode)

add_library(deps_qpdf INTERFACE)
target_link_libraries(deps_qpdf INTERFACE PkgConfig::QPDF)
add_library(deps::qpdf ALIAS deps_qpdf)

add_library(deps_sqlite3 INTERFACE)
target_link_libraries(deps_sqlite3 INTERFACE PkgConfig::SQLITE3)
add_library(deps::sqlite3 ALIAS deps_sqlite3)

add_library(deps_qcustomplot INTERFACE)
target_link_libraries(deps_qcustomplot INTERFACE QCustomPlot::QCustomPlot)
target_compile_definitions(deps_qcustomplot INTERFACE QCUSTOMPLOT_USE_LIBRARY)
add_library(deps::qcustomplot ALIAS deps_qcustomplot)

include(${CMAKE_CURRENT_LIST_DIR}/FetchUws.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/FetchUplot.cmake)
