# The two Debian packages, ramivue and kestrin, one per install component, made by CPack's DEB
# generator (scripts/package runs it). Their dependencies are computed by dpkg-shlibdeps from
# the installed programs; the version is project()'s. A version without a Debian revision makes
# them native packages, whose changelog is /usr/share/doc/PACKAGE/changelog.gz (data/). The
# programs are under the MIT licence (LICENSE; the packages' copyright file says so).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ramivue-kestrin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Quorva)
set(CPACK_PACKAGE_CONTACT "${PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ramivue kestrin)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${HOME_PAGE_URL}")
# Every label of the windows is Chinese: without a CJK font each one is a row of boxes. CPack
# adds what dpkg-shlibdeps finds to these.
set(cjk_font "fonts-noto-cjk | fonts-wqy-microhei")
set(CPACK_DEBIAN_RAMIVUE_PACKAGE_DEPENDS "${cjk_font}")
set(CPACK_DEBIAN_KESTRIN_PACKAGE_DEPENDS "${cjk_font}")

set(CPACK_DEBIAN_RAMIVUE_PACKAGE_NAME ramivue)
set(CPACK_COMPONENT_RAMIVUE_DESCRIPTION [=[folder tree lister: text tree, XML tree document and web page
Ramivue walks a folder and everything below it and draws the tree with
line glyphs in a text pane, which can be saved as a text file. Each run
also writes an XML tree document, shown through its stylesheet as a
collapsible tree in a web view.

The same run works on the command line without a display, and then loads
no Qt library: ramivue --print FOLDER [--xml FILE] [--html FILE].]=])

set(CPACK_DEBIAN_KESTRIN_PACKAGE_NAME kestrin)
set(CPACK_COMPONENT_KESTRIN_DESCRIPTION [=[file-name extractor: the names of a folder's files in a text file
Kestrin shows the machine's volumes and folders in a tree and writes the
names of the files in the chosen folder, optionally of its whole subtree,
with or without full paths and extensions, to a text file, one per line,
followed by a line with their number.

The same list can be written on the command line without a display, and
then no Qt library is loaded: kestrin --extract FOLDER --output FILE.]=])

include(CPack)
