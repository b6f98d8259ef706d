# What the installed tree and the package hold, relative to the prefix /usr.
set(expected_files
    share/applications/org.quorvin.Quorvin.desktop
    share/metainfo/org.quorvin.Quorvin.metainfo.xml
    share/icons/hicolor/scalable/apps/org.quorvin.Quorvin.svg)
foreach(size 16 24 32 48 64 128 256)
    list(APPEND expected_files share/icons/hicolor/${size}x${size}/apps/org.quorvin.Quorvin.png)
endforeach()
if(WITH_PROGRAM)
    list(APPEND expected_files bin/quorvin lib/quorvin/libquorvin-tls.so)
endif()
list(SORT expected_files)
