# Debian packages with CPack, one per install component: libcalvetta (the
# library), libcalvetta-dev (headers, calvetta.pc, the CMake package) and
# calvetta-sim (the platform stand-ins, sensor-sim with its data, sensor-lint). The package
# architecture is that of the build's target: a cross build makes armhf packages.
# scripts/package.sh builds and checks them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME calvetta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Calvetta firmware team <firmware@calvetta.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Image-sensor parameter library of the IP-camera firmware")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_COMPONENTS_ALL library development simulator onvif)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
# Installed binaries are stripped, as distribution packages are; the exported
# (dynamic) symbols stay.
set(CPACK_STRIP_FILES ON)

if(CMAKE_LIBRARY_ARCHITECTURE)
  execute_process(COMMAND dpkg-architecture -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE CALVETTA_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(CALVETTA_DEB_ARCH)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${CALVETTA_DEB_ARCH})
endif()

# The distribution's packages the installed files need, named once here so
# the package check and the README read the same list.
set(CALVETTA_DEB_RUNTIME_DEPENDS "libtinyxml2.6.2v5, libstdc++6 (>= 12), libc6 (>= 2.34), libgcc-s1")
set(CALVETTA_DEB_VERSION "${PROJECT_VERSION}")

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libcalvetta)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS "${CALVETTA_DEB_RUNTIME_DEPENDS}")
set(CPACK_COMPONENT_LIBRARY_DESCRIPTION "Image-sensor parameter library of the IP-camera firmware
 libcalvetta.so keeps each camera channel's sensor parameter sets, applies
 them to the image-adjust library and builds the web sensor page.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libcalvetta-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libcalvetta (= ${CALVETTA_DEB_VERSION}), libtinyxml-dev, pkg-config")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "Development files of libcalvetta
 Public headers (include/calvetta), the platform contract headers, calvetta.pc
 and the CMake package calvetta::calvetta.")

set(CPACK_DEBIAN_ONVIF_PACKAGE_NAME libcalvetta-onvif1)
set(CPACK_DEBIAN_ONVIF_PACKAGE_DEPENDS "libcalvetta (= ${CALVETTA_DEB_VERSION}), libssl3, ${CALVETTA_DEB_RUNTIME_DEPENDS}")
set(CPACK_COMPONENT_ONVIF_DESCRIPTION "ONVIF Device, Media and Imaging services over libcalvetta
 libcalvetta_onvif.so answers SOAP requests of ONVIF clients over the sensor
 library's controllers, for the camera's own web server to mount.")

set(CPACK_DEBIAN_SIMULATOR_PACKAGE_NAME calvetta-sim)
set(CPACK_DEBIAN_SIMULATOR_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_SIMULATOR_PACKAGE_DEPENDS
    "libcalvetta (= ${CALVETTA_DEB_VERSION}), libcalvetta-dev (= ${CALVETTA_DEB_VERSION}), libcalvetta-onvif1 (= ${CALVETTA_DEB_VERSION}), ${CALVETTA_DEB_RUNTIME_DEPENDS}")
if(READLINE_LIB)
  string(APPEND CPACK_DEBIAN_SIMULATOR_PACKAGE_DEPENDS ", libreadline8")
endif()
# sensor-sim's web server (--serve) links the distribution's cpp-httplib.
string(APPEND CPACK_DEBIAN_SIMULATOR_PACKAGE_DEPENDS ", libcpp-httplib0.11")
set(CPACK_COMPONENT_SIMULATOR_DESCRIPTION "Camera simulator, device-file linter and platform stand-ins of libcalvetta
 sensor-sim plays the camera's main process around libcalvetta.so; sensor-lint
 checks style, diversity, machine information and module configuration files;
 the stand-ins of the host base library, the IA library and the video module
 (lib/calvetta-sim) with their test controls serve development machines only.")

include(CPack)
