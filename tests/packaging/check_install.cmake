# Installs the build into a scratch DESTDIR with the prefix a package uses, then checks that
# exactly the expected files arrived and that AppStream finds the entry, the icon and the metadata.
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/expected_files.cmake")

set(root "${WORK_DIR}/root")
file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${root}"
                        "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix /usr
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed:\n${out}")
endif()

file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${root}/usr" "${root}/*")
list(SORT installed)
if(NOT installed STREQUAL expected_files)
    list(JOIN installed "\n  " got)
    list(JOIN expected_files "\n  " want)
    message(FATAL_ERROR "installed:\n  ${got}\nexpected:\n  ${want}")
endif()

check_copyright("${root}/usr/share/doc/quorvin/copyright" failures)
if(failures)
    message(FATAL_ERROR "${failures}")
endif()

if(WITH_PROGRAM)
    execute_process(COMMAND test -x "${root}/usr/bin/quorvin" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "usr/bin/quorvin is not executable")
    endif()
endif()

execute_process(COMMAND appstreamcli validate-tree --no-net "${root}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
message("${out}")
if(NOT rc EQUAL 0 OR out MATCHES "(^|\n)[EWI]: ")
    message(FATAL_ERROR "appstreamcli validate-tree has findings on the installed tree")
endif()
