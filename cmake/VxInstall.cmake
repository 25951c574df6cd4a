# What `cmake --install` puts in place, and the Debian package made from it
# with `cpack -G DEB`: the program, its desktop entry, its icon in every size,
# its AppStream data, its manual page, its shell completions, its changelog and
# copyright file and an example timer for `sync`. The demo, the tests and the
# benchmarks stay out. The package's version comes from the project's version;
# the release date in the AppStream data and the manual page comes from the
# newest entry of packaging/changelog, which must be that version's.

include(GNUInstallDirs)

# Installing and packing need the program alone, which scripts/package.sh
# builds first; they do not wait for the tests and benchmarks to build.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(VX_APP_ID "org.vellumix.Vellumix")
set(_vx_packaging "${PROJECT_SOURCE_DIR}/packaging")

install(TARGETS vellumix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped program loses the compiler's .comment section too, as in every
# Debian package (dh_strip); strip alone keeps it.
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/vellumix\"
        COMMAND_ERROR_IS_FATAL ANY)
endif()")
install(FILES "${_vx_packaging}/vellumix.desktop"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The release date of the AppStream data and the manual page is the newest
# changelog entry's. The changelog and the manual page are compressed when
# CMake runs, which it does again when they change (configure_file makes each
# source a dependency of the build system).
include(${CMAKE_CURRENT_LIST_DIR}/VxReleaseFiles.cmake)
vx_release_date(VX_RELEASE_DATE "${_vx_packaging}/changelog" "${PROJECT_VERSION}")
set(_vx_built "${PROJECT_BINARY_DIR}/packaging")
configure_file("${_vx_packaging}/changelog" "${_vx_built}/changelog" COPYONLY)
vx_gzip("${_vx_built}/changelog" "${_vx_built}/changelog.gz")
configure_file("${_vx_packaging}/vellumix.1.in" "${_vx_built}/vellumix.1" @ONLY)
vx_gzip("${_vx_built}/vellumix.1" "${_vx_built}/vellumix.1.gz")

install(FILES "${_vx_built}/vellumix.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES "${_vx_built}/changelog.gz" DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vellumix)
install(FILES "${_vx_packaging}/completions/vellumix.bash"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME vellumix)
install(FILES "${_vx_packaging}/completions/_vellumix"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES "${_vx_packaging}/completions/vellumix.fish"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)

configure_file("${_vx_packaging}/${VX_APP_ID}.metainfo.xml.in"
    "${_vx_built}/${VX_APP_ID}.metainfo.xml" @ONLY)
install(FILES "${_vx_built}/${VX_APP_ID}.metainfo.xml"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# Debian's machine-readable copyright file, where every package keeps it.
install(FILES "${_vx_packaging}/copyright"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vellumix)
# An example user service and timer for a nightly `vellumix sync`.
install(FILES "${_vx_packaging}/systemd/vellumix-sync.service"
    "${_vx_packaging}/systemd/vellumix-sync.timer"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vellumix/examples)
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
# lintian wants the description's lines under 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "Vellumix lists the dance-music tracks on a page of a music catalogue site
and saves them as MP3 files in the user's music folder, under Vellumix.
Downloads resume where they broke off, and a later run of the same list
only asks whether each track changed. Besides its window, `vellumix sync`
downloads what is new from a timer or cron.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Vellumix developers <maintainers@vellumix.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION "sound")
# Dependencies come from the libraries the program links (dpkg-shlibdeps),
# and a CJK font: the window's texts are Chinese, and without one every text
# is a row of boxes, even where recommends are not installed. Qt's own
# translations give its dialogs and buttons, and the command line's "Usage:",
# the window's language.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-wqy-microhei | fonts-noto-cjk | fonts-wqy-zenhei, qt6-translations-l10n")
# Opening the download folder and finished tracks goes through xdg-open; the
# program tells the user when no launcher is there.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
