# Debian packages with CPack, one per install component: libcalvetta1 (the
# library under its SONAME), libcalvetta-dev (the link, headers, calvetta.pc,
# the CMake package, the example host), calvetta-sim (the platform stand-ins,
# sensor-sim with its data, sensor-lint) and calvetta-sim-dev (the stand-ins'
# headers and packages). The package architecture is that of the build's
# target: a cross build makes armhf packages. scripts/package.sh builds them
# and checks them, with lintian too.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME calvetta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Calvetta firmware team <firmware@calvetta.invalid>")
# Each package's description is its component's: the first line the
# synopsis, the rest the extended description (CPack indents it). No
# project-wide summary is set, since CPack would put it before each of them.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_COMPONENTS_ALL library development simulator simulatordev onvif)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
# Installed binaries are stripped, as distribution packages are; the exported
# (dynamic) symbols stay.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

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

# libcalvetta1 declares its symbols (dpkg-gensymbols' form, made for the
# build's architecture from packaging/libcalvetta1.symbols, which
# tools/abi/symbols.sh checks against the exports) and runs ldconfig through
# the trigger when it comes and goes.
set(CALVETTA_DEB_CONTROL_DIR ${PROJECT_BINARY_DIR}/debian-control)
file(MAKE_DIRECTORY ${CALVETTA_DEB_CONTROL_DIR})
file(WRITE ${CALVETTA_DEB_CONTROL_DIR}/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA
    "${CALVETTA_DEB_CONTROL_DIR}/symbols;${CALVETTA_DEB_CONTROL_DIR}/shlibs;${CALVETTA_DEB_CONTROL_DIR}/triggers")
file(WRITE ${CALVETTA_DEB_CONTROL_DIR}/shlibs
     "libcalvetta ${CALVETTA_SOVERSION} ${CALVETTA_DEB_LIB} (>= ${CALVETTA_DEB_VERSION})\n")
add_custom_command(OUTPUT ${CALVETTA_DEB_CONTROL_DIR}/symbols
                   COMMAND bash ${PROJECT_SOURCE_DIR}/tools/abi/symbols.sh $<TARGET_FILE:calvetta>
                           ${PROJECT_SOURCE_DIR}/packaging/${CALVETTA_DEB_LIB}.symbols ${CALVETTA_DEB_VERSION}
                           ${CALVETTA_DEB_ARCH} ${CALVETTA_DEB_CONTROL_DIR}/symbols
                   DEPENDS calvetta ${PROJECT_SOURCE_DIR}/packaging/${CALVETTA_DEB_LIB}.symbols
                           ${PROJECT_SOURCE_DIR}/tools/abi/symbols.sh VERBATIM)
add_custom_target(debian-symbols ${CALVETTA_DEB_ALL} DEPENDS ${CALVETTA_DEB_CONTROL_DIR}/symbols)

# The ABI against the committed baseline of the build's architecture; and
# that the check sees a change: a baseline that lacks one function fails it.
if(CALVETTA_BUILD_TESTS)
  set(CALVETTA_ABI_BASELINE ${PROJECT_SOURCE_DIR}/abi/libcalvetta.so.${CALVETTA_SOVERSION}.${CALVETTA_DEB_ARCH}.abi)
  add_test(NAME abi_baseline
           COMMAND bash ${PROJECT_SOURCE_DIR}/tools/abi/check.sh $<TARGET_FILE:calvetta> ${CALVETTA_ABI_BASELINE}
                   ${PROJECT_SOURCE_DIR})
  add_test(NAME abi_check_sees_a_lost_function
           COMMAND bash -c "! bash \"$0\" \"$1\" <(grep -v \"elf-symbol name='_Z10setVersionj'\" \"$2\") \"$3\""
                   ${PROJECT_SOURCE_DIR}/tools/abi/check.sh $<TARGET_FILE:calvetta> ${CALVETTA_ABI_BASELINE}
                   ${PROJECT_SOURCE_DIR})
  add_test(NAME symbols_check_sees_a_lost_symbol
           COMMAND bash -c "! bash \"$0\" \"$1\" <(grep -v setVersion \"$2\") 1.0 \"$3\" /dev/null"
                   ${PROJECT_SOURCE_DIR}/tools/abi/symbols.sh $<TARGET_FILE:calvetta>
                   ${PROJECT_SOURCE_DIR}/packaging/${CALVETTA_DEB_LIB}.symbols ${CALVETTA_DEB_ARCH})
  set_tests_properties(abi_baseline abi_check_sees_a_lost_function symbols_check_sees_a_lost_symbol
                       PROPERTIES LABELS unit)
endif()

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME ${CALVETTA_DEB_LIB})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS "${CALVETTA_DEB_RUNTIME_DEPENDS}")
set(CPACK_COMPONENT_LIBRARY_DESCRIPTION "image-sensor parameter library of the IP-camera firmware
libcalvetta.so.${CALVETTA_SOVERSION} keeps each camera channel's sensor parameter sets, applies
them to the image-adjust library and builds the web sensor page.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${CALVETTA_DEB_DEV})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
    "${CALVETTA_DEB_LIB} (= ${CALVETTA_DEB_VERSION}), ${CALVETTA_DEB_ONVIF} (= ${CALVETTA_DEB_VERSION}), libtinyxml-dev, pkg-config")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "development files of libcalvetta
The link libcalvetta.so, the public headers (include/calvetta), the platform
contract headers, calvetta.pc, the CMake package calvetta::calvetta and the
example host.")

set(CPACK_DEBIAN_ONVIF_PACKAGE_NAME ${CALVETTA_DEB_ONVIF})
# Its own shared library: shlibs and the ldconfig trigger as for libcalvetta.
set(CALVETTA_DEB_ONVIF_CONTROL_DIR ${PROJECT_BINARY_DIR}/debian-control-onvif)
file(MAKE_DIRECTORY ${CALVETTA_DEB_ONVIF_CONTROL_DIR})
file(WRITE ${CALVETTA_DEB_ONVIF_CONTROL_DIR}/triggers "activate-noawait ldconfig\n")
file(WRITE ${CALVETTA_DEB_ONVIF_CONTROL_DIR}/shlibs
     "libcalvetta_onvif 1 ${CALVETTA_DEB_ONVIF} (>= ${CALVETTA_DEB_VERSION})\n")
set(CPACK_DEBIAN_ONVIF_PACKAGE_CONTROL_EXTRA
    "${CALVETTA_DEB_ONVIF_CONTROL_DIR}/shlibs;${CALVETTA_DEB_ONVIF_CONTROL_DIR}/triggers")
set(CPACK_DEBIAN_ONVIF_PACKAGE_DEPENDS "${CALVETTA_DEB_LIB} (= ${CALVETTA_DEB_VERSION}), libssl3, ${CALVETTA_DEB_RUNTIME_DEPENDS}")
set(CPACK_COMPONENT_ONVIF_DESCRIPTION "ONVIF Device, Media and Imaging services over libcalvetta
libcalvetta_onvif.so answers SOAP requests of ONVIF clients over the sensor
library's controllers, for the camera's own web server to mount.")

set(CPACK_DEBIAN_SIMULATOR_PACKAGE_NAME ${CALVETTA_DEB_SIM})
set(CPACK_DEBIAN_SIMULATOR_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_SIMULATOR_PACKAGE_DEPENDS
    "${CALVETTA_DEB_LIB} (= ${CALVETTA_DEB_VERSION}), ${CALVETTA_DEB_ONVIF} (= ${CALVETTA_DEB_VERSION}), ${CALVETTA_DEB_RUNTIME_DEPENDS}")
if(READLINE_LIB)
  string(APPEND CPACK_DEBIAN_SIMULATOR_PACKAGE_DEPENDS ", libreadline8")
endif()
# sensor-sim's web server (--serve) links the distribution's libmicrohttpd.
string(APPEND CPACK_DEBIAN_SIMULATOR_PACKAGE_DEPENDS ", libmicrohttpd12")
# sensor-lint validates against its schemas with the distribution's libxml2.
string(APPEND CPACK_DEBIAN_SIMULATOR_PACKAGE_DEPENDS ", libxml2")
set(CPACK_COMPONENT_SIMULATOR_DESCRIPTION "camera simulator, device-file linter and platform stand-ins of libcalvetta
sensor-sim plays the camera's main process around libcalvetta.so; sensor-lint
checks style, diversity, machine information and module configuration files;
the stand-ins of the host base library, the IA library and the video module
(lib/calvetta-sim) with their test controls serve development machines only.")

set(CPACK_DEBIAN_SIMULATORDEV_PACKAGE_NAME ${CALVETTA_DEB_SIM_DEV})
set(CPACK_DEBIAN_SIMULATORDEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_SIMULATORDEV_PACKAGE_DEPENDS
    "${CALVETTA_DEB_SIM} (= ${CALVETTA_DEB_VERSION}), ${CALVETTA_DEB_DEV} (= ${CALVETTA_DEB_VERSION})")
set(CPACK_COMPONENT_SIMULATORDEV_DESCRIPTION "development files of the platform stand-ins of libcalvetta
Headers of the stand-ins' test controls (include/calvetta-sim),
calvetta-sim.pc and the CMake package calvetta-sim with the targets
calvetta::norvhost, calvetta::iasim and calvetta::videosim, for building a
host against the stand-ins on a development machine.")

include(CPack)
