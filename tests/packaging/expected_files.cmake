# What the installed tree and the package hold, relative to the prefix /usr.
# APP_ID and ICON_SIZES (comma-separated) come from the top-level CMakeLists.txt.
string(REPLACE "," ";" icon_sizes "${ICON_SIZES}")
set(expected_files
    share/applications/${APP_ID}.desktop
    share/metainfo/${APP_ID}.metainfo.xml
    share/icons/hicolor/scalable/apps/${APP_ID}.svg)
foreach(size IN LISTS icon_sizes)
    list(APPEND expected_files share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
endforeach()
if(WITH_PROGRAM)
    list(APPEND expected_files bin/quorvin lib/quorvin/libquorvin-tls.so)
endif()
list(SORT expected_files)
