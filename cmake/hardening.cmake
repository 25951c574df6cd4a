# Toolchain file for the builds that ship: the package's and the plain test
# build. They get the flags every Debian package is built with,
#   cmake ... -DCMAKE_TOOLCHAIN_FILE=cmake/hardening.cmake
# taken from dpkg-buildflags with every hardening feature on, plus the two that
# bookworm's dpkg-buildflags does not give yet. The sanitizer builds stay
# without it: _FORTIFY_SOURCE and the stack-clash checks get in the way of
# ASan and TSan, and a Debug build has no optimisation for fortify to work on.

set(_vx_source_dir "${CMAKE_CURRENT_LIST_DIR}/..")

# The flag set `name` (CXXFLAGS, CPPFLAGS, LDFLAGS) as dpkg-buildflags gives
# it. It runs from the source folder, so that -ffile-prefix-map maps the
# sources to "." as in a Debian build.
function(_vx_buildflags out name)
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                "${_vx_dpkg_buildflags}" --get ${name}
        WORKING_DIRECTORY "${_vx_source_dir}"
        OUTPUT_VARIABLE _flags
        OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE _status)
    if(NOT _status EQUAL 0)
        message(FATAL_ERROR "dpkg-buildflags --get ${name} failed (${_status})")
    endif()
    set(${out} "${_flags}" PARENT_SCOPE)
endfunction()

find_program(_vx_dpkg_buildflags dpkg-buildflags)
if(NOT _vx_dpkg_buildflags)
    message(FATAL_ERROR "The hardened build takes its flags from dpkg-buildflags: "
                        "install dpkg-dev (scripts/install-deps.sh package does)")
endif()

_vx_buildflags(_vx_cxxflags CXXFLAGS)
_vx_buildflags(_vx_cppflags CPPFLAGS)
_vx_buildflags(_vx_ldflags LDFLAGS)

# CMake passes no CPPFLAGS to the compiler: -D_FORTIFY_SOURCE=2 has to come
# with the compiler flags.
set(_vx_compile "${_vx_cppflags} ${_vx_cxxflags} -fstack-clash-protection")
if(CMAKE_HOST_SYSTEM_PROCESSOR MATCHES "^(x86_64|amd64|AMD64|i.86)$")
    set(_vx_compile "${_vx_compile} -fcf-protection")
endif()

set(CMAKE_CXX_FLAGS_INIT "${_vx_compile}")
set(CMAKE_C_FLAGS_INIT "${_vx_compile}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_vx_ldflags}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_vx_ldflags}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_vx_ldflags}")

# Read by tests/packaging, which checks the compile commands of such a build.
set(VX_HARDENED ON)
