# What `cmake --install` puts in place, and the Debian package made from it
# with `cpack -G DEB`: the program, its desktop entry, its icon in every size
# and its AppStream data. The demo, the tests and the benchmarks stay out.

include(GNUInstallDirs)

# Installing and packing need the program alone, which scripts/package.sh
# builds first; they do not wait for the tests and benchmarks to build.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(VX_APP_ID "org.vellumix.Vellumix")
set(_vx_packaging "${PROJECT_SOURCE_DIR}/packaging")

install(TARGETS vellumix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES "${_vx_packaging}/vellumix.desktop"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES "${_vx_packaging}/${VX_APP_ID}.metainfo.xml"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES "${_vx_packaging}/icons/vellumix.svg"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The PNG sizes are rendered from the SVG by packaging/icons/render.sh and kept
# in the repository, so that building needs no SVG renderer.
foreach(_vx_size 16 24 32 48 64 128 256)
    install(FILES "${_vx_packaging}/icons/${_vx_size}x${_vx_size}/vellumix.png"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_vx_size}x${_vx_size}/apps)
endforeach()

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "vellumix")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "The Vellumix developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "list and download dance-music tracks")
set(CPACK_PACKAGE_DESCRIPTION
    "Vellumix lists the dance-music tracks on a page of a music catalogue site and saves
them as MP3 files in the user's music folder, under Vellumix.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Vellumix developers <maintainers@vellumix.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION "sound")
# Dependencies come from the libraries the program links (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's texts are Chinese: without a CJK font they show as boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
