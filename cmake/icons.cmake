# SPDX-License-Identifier: GPL-3.0-or-later
# The program's icons in the hicolor theme: the scalable drawing, PNG pictures of it at the sizes
# desktops ask for without an SVG loader (made at build time with rsvg-convert, Debian
# librsvg2-bin), and the monochrome drawing that panels and GNOME's symbolic style use.

find_program(FOTOREEL_RSVG_CONVERT rsvg-convert REQUIRED)
set(FOTOREEL_ICON_SIZES 48 64 128 256)
set(FOTOREEL_ICON_FILES)
foreach(size ${FOTOREEL_ICON_SIZES})
    set(icon ${CMAKE_BINARY_DIR}/icons/${size}x${size}/fotoreel.png)
    add_custom_command(OUTPUT ${icon}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
        COMMAND ${FOTOREEL_RSVG_CONVERT} --width=${size} --height=${size}
            --output=${icon} ${CMAKE_SOURCE_DIR}/data/fotoreel.svg
        DEPENDS ${CMAKE_SOURCE_DIR}/data/fotoreel.svg VERBATIM)
    list(APPEND FOTOREEL_ICON_FILES ${icon})
    install(FILES ${icon}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(fotoreel_icons ALL DEPENDS ${FOTOREEL_ICON_FILES})

install(FILES data/fotoreel.svg data/fotoreel-symbolic.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
