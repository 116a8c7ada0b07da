# Install rules. Component "library": libcalvetta.so.N (SONAME) and the file
# it links to. Component "development": the link libcalvetta.so, the public
# headers under include/calvetta (included by their own names or as
# <calvetta/...>), calvetta.pc, the CMake package calvetta::calvetta and the
# example host. Component "simulator": the platform stand-ins (in their own
# library directory), sensor-sim, sensor-lint and their data and manual
# pages; nothing of the library's package refers to it. Component
# "simulatordev": the stand-ins' headers and packages calvetta-sim.
# Every package carries its copyright and changelog (packaging/).
include(CMakePackageConfigHelpers)
include(cmake/DebianDocs.cmake)

set(CALVETTA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/calvetta)
set(CALVETTA_SIM_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/calvetta-sim)
set(CALVETTA_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(TARGETS calvetta EXPORT calvettaTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library NAMELINK_COMPONENT development)
install(FILES include/CalvettaApi.h include/ISensorController.h include/SensorDebug.h include/SensorDefs.h
              include/SensorFile.h include/SensorKeyVal.h include/sensor.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/calvetta COMPONENT development)
install(DIRECTORY include/platform DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/calvetta COMPONENT development
        FILES_MATCHING PATTERN "*.h")
install(EXPORT calvettaTargets NAMESPACE calvetta:: DESTINATION ${CALVETTA_CMAKE_DIR} COMPONENT development)

# The CMake package finds its prefix relative to where it lies, so an
# installed tree can be moved (cmake --install --prefix, a sysroot); the
# pkg-config file names the prefix, and pkg-config's sysroot
# (PKG_CONFIG_SYSROOT_DIR) moves it, so its flags stay plain paths that
# pkg-config can recognise as the system's.
function(calvetta_package name)
  configure_package_config_file(cmake/${name}Config.cmake.in ${PROJECT_BINARY_DIR}/${name}Config.cmake
                                INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/${name})
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/${name}ConfigVersion.cmake
                                   COMPATIBILITY SameMajorVersion)
  configure_file(cmake/${name}.pc.in ${PROJECT_BINARY_DIR}/${name}.pc @ONLY)
endfunction()

calvetta_package(calvetta)
install(FILES ${PROJECT_BINARY_DIR}/calvettaConfig.cmake ${PROJECT_BINARY_DIR}/calvettaConfigVersion.cmake
        DESTINATION ${CALVETTA_CMAKE_DIR} COMPONENT development)
install(FILES ${PROJECT_BINARY_DIR}/calvetta.pc DESTINATION ${CALVETTA_PKGCONFIG_DIR} COMPONENT development)

set(CALVETTA_SIM_LIBDIR ${CMAKE_INSTALL_LIBDIR}/calvetta-sim)
install(TARGETS norvhost iasim videosim EXPORT calvetta-simTargets
        LIBRARY DESTINATION ${CALVETTA_SIM_LIBDIR} COMPONENT simulator)
install(DIRECTORY platform/include/platform DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/calvetta-sim
        COMPONENT simulatordev FILES_MATCHING PATTERN "*.h")
install(EXPORT calvetta-simTargets NAMESPACE calvetta:: DESTINATION ${CALVETTA_SIM_CMAKE_DIR}
        COMPONENT simulatordev)
calvetta_package(calvetta-sim)
install(FILES ${PROJECT_BINARY_DIR}/calvetta-simConfig.cmake ${PROJECT_BINARY_DIR}/calvetta-simConfigVersion.cmake
        DESTINATION ${CALVETTA_SIM_CMAKE_DIR} COMPONENT simulatordev)
install(FILES ${PROJECT_BINARY_DIR}/calvetta-sim.pc DESTINATION ${CALVETTA_PKGCONFIG_DIR}
        COMPONENT simulatordev)

if(TARGET sensor-sim-installed)
  install(TARGETS sensor-sim-installed RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT simulator)
  install(DIRECTORY data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/calvetta COMPONENT simulator)
endif()

# The example host, as a developer copies it.
install(DIRECTORY examples/host DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CALVETTA_DEB_DEV}/examples
        COMPONENT development)
