# The installed layout (GNUInstallDirs):
#   bin/                   zeldesk, ledradm
#   lib/                   every library the programs link or bind by file name
#   include/quorvane/      the public headers
#   lib/cmake/Quorvane/    the package: find_package(Quorvane), Quorvane::<library>
#   share/quorvane/        the seed description, the sample definition, the
#                          exchange file's format and a sample exchange file
# Programs and libraries carry the RUNPATH $ORIGIN and $ORIGIN/../lib
# (Zel.cmake), so the installed tree runs as the build tree does.
include(CMakePackageConfigHelpers)
set(ZEL_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Quorvane)

function(zel_install_existing)
  cmake_parse_arguments(A "" "EXPORT" "TARGETS" ${ARGN})
  set(found)
  foreach(t IN LISTS A_TARGETS)
    if(TARGET ${t})
      list(APPEND found ${t})
    endif()
  endforeach()
  if(NOT found)
    return()
  endif()
  if(A_EXPORT)
    install(TARGETS ${found} EXPORT ${A_EXPORT}
      RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
      LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
    install(EXPORT ${A_EXPORT} NAMESPACE Quorvane:: DESTINATION ${ZEL_PACKAGE_DIR})
  else()
    install(TARGETS ${found}
      RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
      LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endif()
endfunction()

# Libraries a caller links: the C libraries, and the control host (Qt).
zel_install_existing(EXPORT QuorvaneTargets TARGETS ledra zeldlib zelserv zelbridg zelgen)
zel_install_existing(EXPORT QuorvaneHostTargets TARGETS cchost)
# Libraries loaded by file name only: the four control libraries.
zel_install_existing(TARGETS zelpoint zellink zelcform zelcseal)
zel_install_existing(TARGETS zeldesk ledradm)

file(GLOB ZEL_PUBLIC_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/include/*.h)
list(FILTER ZEL_PUBLIC_HEADERS EXCLUDE REGEX "/cchost_qt\\.h$")
install(FILES ${ZEL_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quorvane)
if(TARGET cchost)
  # The Qt side of the host: text helpers and the widget that shows a control.
  install(FILES ${CMAKE_SOURCE_DIR}/include/cchost_qt.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quorvane)
endif()

install(FILES ${CMAKE_SOURCE_DIR}/tools/seed/local.server ${CMAKE_SOURCE_DIR}/designer/shell/fixtures/sample.fmd
  DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvane)
# For layout-program authors: the exchange file's format and the example's
# sample exchange file.
install(FILES ${CMAKE_SOURCE_DIR}/examples/layout-program/layout-program.QVB
  DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvane)
install(FILES ${CMAKE_SOURCE_DIR}/controls/exchange/FORMAT.md
  DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvane RENAME exchange-format.md)

configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/QuorvaneConfig.cmake.in
  ${CMAKE_BINARY_DIR}/QuorvaneConfig.cmake INSTALL_DESTINATION ${ZEL_PACKAGE_DIR})
install(FILES ${CMAKE_BINARY_DIR}/QuorvaneConfig.cmake DESTINATION ${ZEL_PACKAGE_DIR})
