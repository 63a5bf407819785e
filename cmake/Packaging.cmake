# `cmake --install` and the .deb (`make package`): the binary, its assets, the menu entry and its icon.
# The layout is fixed: the game looks for its assets at <bin>/../share/gallop/assets beside its own
# executable (FindAssetRoot), so an installed, relocated or unpacked tree finds them wherever it lies.
# Installing and packaging take the tree as built and never build it first (`make install` and
# `make package` build before): cpack's preinstall step then leaves a tested tree alone.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
install(TARGETS gallop RUNTIME DESTINATION bin)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION share/gallop/assets PATTERN README.md EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/gallop.desktop DESTINATION share/applications)
install(FILES ${GALLOP_ICON_FILE} DESTINATION share/icons/hicolor/256x256/apps RENAME gallop.png)
# Every Debian package carries its copyright notice under /usr/share/doc/<package>.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION share/doc/gallop)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gallop)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "one-finger 3D horse race")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Hold the screen to gallop, let go to brake: a racer wins only if it comes to rest inside the rated park\n"
    "area beyond the brake line, and the slot it stops on multiplies the gold won. Between races, buy\n"
    "upgrades and follow the stage map.")
set(CPACK_PACKAGE_CONTACT "gallop developers <gallop@localhost>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_STRIP_FILES ON)
# The shared libraries the binary links come from dpkg-shlibdeps. What it loads at run time by other means
# is named here: SDL opens OpenGL (GLX or EGL) and Mesa's drivers with dlopen, and the texts need one of the
# CJK fonts and the icon font from their own packages.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libgl1, libegl1, libgl1-mesa-dri, fonts-noto-cjk | fonts-wqy-microhei, fonts-font-awesome")
include(CPack)
