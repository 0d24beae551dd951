# What `cmake --install` puts under the prefix, and the Debian package CPack
# builds from the same rules. Only the program and its delivered content are
# installed; tests, benchmarks and fuzzers stay in the build tree.
#
# The folders are fixed rather than taken from GNUInstallDirs: the program
# looks for its resources in ../share/tomarel/resources beside bin/.

install(TARGETS tomarel RUNTIME DESTINATION bin)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/app/workstation
  DESTINATION share/tomarel/resources/app)
# EDItEUR's ONIX 3.0 schemas, byte for byte as EDItEUR publishes them (their
# terms allow no changes), with the note on those terms: the price-list check
# validates standard ONIX files against them.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/onix-schema DESTINATION share/tomarel/resources)
install(FILES ${CMAKE_SOURCE_DIR}/resources/app/tomarel.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/app/icons/tomarel.svg DESTINATION share/icons/hicolor/scalable/apps)

set(TOMAREL_PACKAGE_CONTACT "Tomarel <tomarel@localhost>" CACHE STRING "Maintainer of the Debian package")
set(TOMAREL_APPSTREAM_ID "ru.tomarel.tomarel" CACHE STRING "AppStream component id (reverse domain of the publisher)")

# The AppStream data and the package's copyright file (GPL-3.0-or-later, see
# LICENSE) carry these settings.
configure_file(${CMAKE_SOURCE_DIR}/resources/app/tomarel.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/${TOMAREL_APPSTREAM_ID}.metainfo.xml @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/resources/app/copyright.in ${CMAKE_BINARY_DIR}/copyright @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${TOMAREL_APPSTREAM_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${CMAKE_BINARY_DIR}/copyright DESTINATION share/doc/tomarel)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tomarel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TOMAREL_PACKAGE_CONTACT})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The build's debug information names the source tree.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded by Qt at run time, so invisible to shlibdeps: the catalogue's SQLite
# driver and the platform plugin that shows the window.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, qt6-qpa-plugins")
# Only trade documents and spreadsheets need LibreOffice; the program starts without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "libreoffice-calc, libuno-cppu3, libuno-cppuhelpergcc3-3, libuno-sal3, qt6-translations-l10n")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "book publisher's workstation / рабочее место издательства")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A desktop workstation, in Russian, for a book publisher: the catalogue in
SQLite, ONIX 2.1/3.0 price lists, orders and waybills, TORG-12 and VAT
invoices through LibreOffice Calc, EAN-13 labels.

Рабочее место издательства: каталог изданий в SQLite, прайс-листы ONIX 2.1
и 3.0, заказы и накладные, ТОРГ-12 и счета-фактуры через LibreOffice Calc,
этикетки EAN-13.")

# The UNO plugin stays out of the dependencies shlibdeps finds.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/CPackProject.cmake)
include(CPack)
