# The Debian package (scripts/package-deb): the host and its library side by
# side in /usr/lib/trellane, the tools in /usr/bin, the systemd unit, the
# registry root and the log directory. Paths are relative to "/".
# make install builds only what it installs (the package script builds that).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(TRELLANE_PACKAGE_DIR ${CMAKE_SOURCE_DIR}/packaging/debian)

install(TARGETS station RUNTIME DESTINATION usr/lib/trellane)
install(TARGETS station_library LIBRARY DESTINATION usr/lib/trellane)
install(TARGETS trellane-reg trellane-report trellane-mail RUNTIME DESTINATION usr/bin)
install(FILES ${TRELLANE_PACKAGE_DIR}/trellane.service DESTINATION lib/systemd/system)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION usr/share/doc/trellane)
install(DIRECTORY DESTINATION var/lib/trellane/registry)
install(DIRECTORY DESTINATION var/log/trellane)
# The agent keeps its log in Logs/ beside the host; /usr stays read-only, so
# that is a link into /var/log. Relative, so an unpacked tree is whole.
install(CODE [[
  file(CREATE_LINK ../../../var/log/trellane "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/usr/lib/trellane/Logs" SYMBOLIC)
]])

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME trellane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Vududizir")
set(CPACK_PACKAGE_CONTACT "Vududizir support <support@vududizir.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Trellane site agent for DVR installations")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Reports a site's database rows, DVR status, recordings and camera names to\nthe central server by FTP, as a systemd service.")
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${TRELLANE_PACKAGE_DIR}/postinst ${TRELLANE_PACKAGE_DIR}/prerm ${TRELLANE_PACKAGE_DIR}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
