# The suite as one Debian package, made by CPack DEB from the `cmake
# --install` layout (scripts/package.sh configures the prefix /usr and
# /etc, builds and runs cpack): the program folder <prefix>/lib/ulv with
# links in <prefix>/bin, the tmpfiles.d entries, the print capture's filter,
# backend, PPD, autostart entry and user unit, the automation D-Bus file,
# the desktop entries, the copyright, and the maintainer scripts that
# configure the machine through bxsetuphost.
set(ULV_PACKAGE_DIR ${CMAKE_SOURCE_DIR}/setup/package)
set(ULV_PACKAGE_OUT ${CMAKE_BINARY_DIR}/package-files)
set(ULV_BINDIR ${CMAKE_INSTALL_FULL_BINDIR})
set(ULV_PROGDIR ${CMAKE_INSTALL_PREFIX}/${ULV_INSTALL_DIR})

# Desktop entries; the viewer's only where the tree builds a viewer.
set(ULV_DESKTOP_ENTRIES bxform bxform-sms bxbook)
if(TARGET viewer)
  list(APPEND ULV_DESKTOP_ENTRIES viewer)
endif()
foreach(entry ${ULV_DESKTOP_ENTRIES})
  configure_file(${ULV_PACKAGE_DIR}/${entry}.desktop.in ${ULV_PACKAGE_OUT}/ulvfax-${entry}.desktop @ONLY)
  install(FILES ${ULV_PACKAGE_OUT}/ulvfax-${entry}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endforeach()

install(FILES ${ULV_PACKAGE_DIR}/ulvfax.tmpfiles DESTINATION lib/tmpfiles.d RENAME ulvfax.conf)
install(FILES ${ULV_PACKAGE_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ulvfax)
# The suite's documentation as it stands in the tree (README.md links
# docs/*.md, which show docs/images/*).
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ulvfax)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ulvfax/docs
        FILES_MATCHING PATTERN "*.md" PATTERN "*.png")
# Manual pages of the administrator's commands, compressed as Debian wants.
foreach(page bxsetuphost.8 bxprnsetup.8 ulvreg.1)
  string(REGEX REPLACE "^.*\\.([0-9])$" "\\1" section ${page})
  configure_file(${ULV_PACKAGE_DIR}/man/${page} ${ULV_PACKAGE_OUT}/man/${page} COPYONLY)
  execute_process(COMMAND gzip -9nf ${ULV_PACKAGE_OUT}/man/${page})
  install(FILES ${ULV_PACKAGE_OUT}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
install(FILES ${ULV_PACKAGE_DIR}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME ulvfax)

# Debian wants a compressed change log in the documentation folder.
file(WRITE ${ULV_PACKAGE_OUT}/changelog
  "ulvfax (${PROJECT_VERSION}) unstable; urgency=medium\n\n  * Package of the suite.\n\n"
  " -- ulvfax developers <ulvfax-devel@lists.example.org>  Tue, 15 Dec 2026 00:00:00 +0000\n")
execute_process(COMMAND gzip -9nf ${ULV_PACKAGE_OUT}/changelog)
install(FILES ${ULV_PACKAGE_OUT}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ulvfax
        RENAME changelog.gz)

foreach(script postinst prerm)
  configure_file(${ULV_PACKAGE_DIR}/${script}.in ${ULV_PACKAGE_OUT}/${script} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                  WORLD_EXECUTE)
endforeach()
foreach(script postrm config)
  configure_file(${ULV_PACKAGE_DIR}/${script} ${ULV_PACKAGE_OUT}/${script} COPYONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                  WORLD_EXECUTE)
endforeach()
configure_file(${ULV_PACKAGE_DIR}/templates ${ULV_PACKAGE_OUT}/templates COPYONLY)
# Everything the package puts below /etc is a configuration file.
set(ULV_CONFFILES "")
if(IS_ABSOLUTE "${CMAKE_INSTALL_SYSCONFDIR}")
  string(APPEND ULV_CONFFILES "${CMAKE_INSTALL_SYSCONFDIR}/xdg/autostart/bxstart.desktop\n")
else()
  string(APPEND ULV_CONFFILES "${CMAKE_INSTALL_FULL_SYSCONFDIR}/xdg/autostart/bxstart.desktop\n")
endif()
file(WRITE ${ULV_PACKAGE_OUT}/conffiles "${ULV_CONFFILES}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ulvfax)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "ulvfax developers <ulvfax-devel@lists.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Fax and SMS client suite")
set(CPACK_PACKAGE_DESCRIPTION
  "Fax and SMS client suite: the message form with its SMTP and web-service\n gateways, address books, the fax printer for CUPS, the automation service\n and the fax TIFF tools.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The suite's own libraries live in the program folder (dpkg-shlibdeps runs
# in the staging root).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS .${CMAKE_INSTALL_PREFIX}/${ULV_INSTALL_DIR})
set(CPACK_DEBIAN_PACKAGE_DEPENDS "cups, cups-client, debconf (>= 0.5) | debconf-2.0, systemd")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${ULV_PACKAGE_OUT}/postinst ${ULV_PACKAGE_OUT}/prerm ${ULV_PACKAGE_OUT}/postrm ${ULV_PACKAGE_OUT}/config
  ${ULV_PACKAGE_OUT}/templates ${ULV_PACKAGE_OUT}/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
