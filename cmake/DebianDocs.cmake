# The Debian packages' names and what each must carry besides its files:
# /usr/share/doc/<package>/copyright and changelog.gz (one source each in
# packaging/), and the manual pages of the simulator's programs, made by
# help2man from their --help (tools/man/make-man.sh) so they cannot drift.
set(CALVETTA_DEB_LIB libcalvetta${CALVETTA_SOVERSION})
set(CALVETTA_DEB_DEV libcalvetta-dev)
set(CALVETTA_DEB_SIM calvetta-sim)
set(CALVETTA_DEB_SIM_DEV calvetta-sim-dev)
set(CALVETTA_DEB_ONVIF libcalvetta-onvif1)

set(CALVETTA_DEB_DOC_DIR ${PROJECT_BINARY_DIR}/debian-doc)
add_custom_command(OUTPUT ${CALVETTA_DEB_DOC_DIR}/changelog.gz
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CALVETTA_DEB_DOC_DIR}
                   COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${CALVETTA_DEB_DOC_DIR}/changelog.gz
                   DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog VERBATIM)
set(CALVETTA_DEB_DOC_OUTPUTS ${CALVETTA_DEB_DOC_DIR}/changelog.gz)

foreach(pair library:${CALVETTA_DEB_LIB} development:${CALVETTA_DEB_DEV} simulator:${CALVETTA_DEB_SIM}
             simulatordev:${CALVETTA_DEB_SIM_DEV} onvif:${CALVETTA_DEB_ONVIF})
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 component)
  list(GET pair 1 package)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${CALVETTA_DEB_DOC_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endforeach()

# man pages: NAME "summary" TARGET
function(calvetta_man_page name summary target)
  set(page ${CALVETTA_DEB_DOC_DIR}/${name}.1.gz)
  add_custom_command(OUTPUT ${page}
                     COMMAND bash ${PROJECT_SOURCE_DIR}/tools/man/make-man.sh ${page} ${name} "${summary}"
                             ${PROJECT_VERSION} $<TARGET_FILE:${target}> ${CMAKE_CROSSCOMPILING_EMULATOR}
                     DEPENDS ${target} ${PROJECT_SOURCE_DIR}/tools/man/make-man.sh VERBATIM)
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT simulator)
  set(CALVETTA_DEB_DOC_OUTPUTS ${CALVETTA_DEB_DOC_OUTPUTS} ${page} PARENT_SCOPE)
endfunction()
if(TARGET sensor-sim-installed)
  calvetta_man_page(sensor-sim "camera simulator around libcalvetta" sensor-sim-installed)
endif()
calvetta_man_page(sensor-lint "checker of the camera's device files" sensor-lint-installed)
# Packages come from the plain builds; a sanitizer build makes these only when asked.
if(CALVETTA_SANITIZE)
  set(CALVETTA_DEB_ALL "")
else()
  set(CALVETTA_DEB_ALL ALL)
endif()
add_custom_target(debian-docs ${CALVETTA_DEB_ALL} DEPENDS ${CALVETTA_DEB_DOC_OUTPUTS})
