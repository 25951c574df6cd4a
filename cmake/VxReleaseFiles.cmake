# The release's date, read from the newest entry of a Debian-format changelog,
# and the gzip that Debian wants for the changelog and the manual page.
#
# vx_release_date(<out> <changelog> <version>) sets <out> to the newest
# entry's date as YYYY-MM-DD, and fails when that entry is not <version>'s.

function(vx_release_date out changelog version)
    file(STRINGS "${changelog}" _head LIMIT_COUNT 1)
    string(REPLACE "." "\\." _version "${version}")
    if(NOT _head MATCHES "^[a-z0-9.+-]+ \\(${_version}\\) ")
        message(FATAL_ERROR "${changelog} begins with \"${_head}\", "
                            "not with an entry for ${version}")
    endif()
    # The first trailer line: " -- Name <address>  Sun, 13 Dec 2026 12:00:00 +0000".
    file(STRINGS "${changelog}" _trailer LIMIT_COUNT 1 REGEX "^ -- ")
    if(NOT _trailer MATCHES "  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
        message(FATAL_ERROR "${changelog}: the newest entry's trailer line has no date")
    endif()
    set(_day "${CMAKE_MATCH_1}")
    set(_year "${CMAKE_MATCH_3}")
    set(_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(FIND _months "${CMAKE_MATCH_2}" _month)
    if(_month LESS 0)
        message(FATAL_ERROR "${changelog}: no month \"${CMAKE_MATCH_2}\"")
    endif()
    math(EXPR _month "${_month} + 1")
    foreach(_part _month _day)
        if(${_part} LESS 10)
            string(REGEX REPLACE "^0*" "0" ${_part} "${${_part}}")
        endif()
    endforeach()
    set(${out} "${_year}-${_month}-${_day}" PARENT_SCOPE)
endfunction()

# vx_gzip(<source> <target>): compressed as Debian wants it, gzip -9n (no
# name and no time, so the same bytes every build).
function(vx_gzip source target)
    execute_process(COMMAND gzip -9n -c "${source}" OUTPUT_FILE "${target}"
        RESULT_VARIABLE _status)
    if(NOT _status EQUAL 0)
        message(FATAL_ERROR "gzip -9n ${source} failed (${_status})")
    endif()
endfunction()
