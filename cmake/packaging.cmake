# Installs Quorvin as a desktop application and describes its Debian package.
# Included at the end of the top-level CMakeLists.txt, once every target exists.

set(_quorvin_packaging "${PROJECT_SOURCE_DIR}/packaging")

if(TARGET quorvin)
    install(TARGETS quorvin RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
    # The TLS module, loaded on the first TLS request from lib/quorvin beside bin; through it
    # dpkg-shlibdeps finds libssl3 for Depends.
    install(TARGETS quorvin_tls_module LIBRARY DESTINATION lib/quorvin)
endif()

install(FILES "${_quorvin_packaging}/${QUORVIN_APP_ID}.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${_quorvin_packaging}/${QUORVIN_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
foreach(size IN LISTS QUORVIN_ICON_SIZES)
    install(FILES "${_quorvin_packaging}/icons/hicolor/${size}x${size}/apps/${QUORVIN_APP_ID}.png"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()
install(FILES "${_quorvin_packaging}/icons/quorvin.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
        RENAME "${QUORVIN_APP_ID}.svg")
# Debian keeps a package's licence as its copyright file.
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/quorvin"
        RENAME copyright)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvin)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Quorvin developers")
set(CPACK_PACKAGE_CONTACT "Quorvin developers <dev@quorvin.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "Quorvin sends a raw HTTP/1.1 GET or POST request over TCP to the\n\
address, port and request target you enter, and shows the server's raw\n\
answer, headers included.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: the Wayland platform plugin
# (X11's comes with libqt6gui6), the other platform plugins, and a font with Hangul.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-wayland, fonts-nanum | fonts-noto-cjk")
# Korean input: ibus comes with Qt's GUI library; fcitx5 needs its Qt 6 front end.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "fcitx5-frontend-qt6")

include(CPack)
