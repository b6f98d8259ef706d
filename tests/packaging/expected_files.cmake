# What the installed tree and the package hold, relative to the prefix /usr.
# APP_ID and ICON_SIZES (comma-separated) come from the top-level CMakeLists.txt.
string(REPLACE "," ";" icon_sizes "${ICON_SIZES}")
set(expected_files
    share/applications/${APP_ID}.desktop
    share/metainfo/${APP_ID}.metainfo.xml
    share/icons/hicolor/scalable/apps/${APP_ID}.svg
    share/doc/quorvin/copyright)
foreach(size IN LISTS icon_sizes)
    list(APPEND expected_files share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
endforeach()
if(WITH_PROGRAM)
    list(APPEND expected_files bin/quorvin lib/quorvin/libquorvin-tls.so)
endif()
list(SORT expected_files)

# The licence the package and the AppStream metadata name, as the copyright file holds it.
function(check_copyright file failures_var)
    set(failures "")
    file(READ "${file}" copyright)
    file(READ "${LICENSE}" license)
    if(NOT copyright STREQUAL license)
        string(APPEND failures "${file} differs from LICENSE\n")
    endif()
    if(NOT license MATCHES "^MIT License\n\nCopyright \\(c\\) [0-9]+ Quorvin developers\n")
        string(APPEND failures "LICENSE does not open as an MIT licence of Quorvin developers\n")
    endif()
    file(READ "${METAINFO}" metainfo)
    if(NOT metainfo MATCHES "<project_license>MIT</project_license>")
        string(APPEND failures "the AppStream metadata does not say MIT\n")
    endif()
    set(${failures_var} "${failures}" PARENT_SCOPE)
endfunction()
