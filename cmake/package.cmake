# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: `cmake --build build --target package` writes
# build/fotoreel_<version>_<architecture>.deb with the files the install rules name, plus the
# compressed manual page, copyright and changelog Debian wants in every package.

set(FOTOREEL_PACKAGE_MAINTAINER "Fotoreel developers <fotoreel@example.org>" CACHE STRING
    "The Maintainer field of the Debian package: a name and a mail address")

# Debian wants manual pages and changelogs compressed with gzip, without a name or time stamp in
# the archive, so that two builds of one source give the same files.
function(fotoreel_gzip source output)
    add_custom_command(OUTPUT ${output}
        COMMAND sh -c "gzip -9nc '${source}' > '${output}'"
        DEPENDS ${source} VERBATIM)
endfunction()

# Every stamp of the package (the changelog's date, the times of the files in its archives) is
# SOURCE_DATE_EPOCH: as given, else the time of the last commit, so that two builds of one commit
# make the same package. A new commit configures the build again.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(FOTOREEL_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
    execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} log -1 --format=%ct
        OUTPUT_VARIABLE FOTOREEL_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} rev-parse --path-format=absolute
            --git-path logs/HEAD
        OUTPUT_VARIABLE FOTOREEL_GIT_HEAD_LOG OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(FOTOREEL_GIT_HEAD_LOG AND EXISTS ${FOTOREEL_GIT_HEAD_LOG})
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${FOTOREEL_GIT_HEAD_LOG})
    endif()
endif()
if(FOTOREEL_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${FOTOREEL_SOURCE_DATE_EPOCH})
    # cpack reads this file when it runs, so the archives' times are the same stamp.
    file(WRITE ${CMAKE_BINARY_DIR}/package/source-date-epoch.cmake
        "set(ENV{SOURCE_DATE_EPOCH} ${FOTOREEL_SOURCE_DATE_EPOCH})\n")
    set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/package/source-date-epoch.cmake)
endif()
string(TIMESTAMP FOTOREEL_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(data/changelog.in ${CMAKE_BINARY_DIR}/package/changelog @ONLY)
# The manual page in German, the program's language, and in English for every other locale.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/package/de)
fotoreel_gzip(${CMAKE_SOURCE_DIR}/data/fotoreel.1 ${CMAKE_BINARY_DIR}/package/de/fotoreel.1.gz)
fotoreel_gzip(${CMAKE_SOURCE_DIR}/data/fotoreel.en.1 ${CMAKE_BINARY_DIR}/package/fotoreel.1.gz)
fotoreel_gzip(${CMAKE_BINARY_DIR}/package/changelog ${CMAKE_BINARY_DIR}/package/changelog.gz)
add_custom_target(fotoreel_package_files ALL DEPENDS ${CMAKE_BINARY_DIR}/package/de/fotoreel.1.gz
    ${CMAKE_BINARY_DIR}/package/fotoreel.1.gz ${CMAKE_BINARY_DIR}/package/changelog.gz)

install(FILES ${CMAKE_BINARY_DIR}/package/de/fotoreel.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/de/man1)
install(FILES ${CMAKE_BINARY_DIR}/package/fotoreel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES data/copyright ${CMAKE_BINARY_DIR}/package/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fotoreel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen slideshow of a folder of pictures and videos")
set(CPACK_PACKAGE_DESCRIPTION
    "Fotoreel shows a folder of pictures and videos on the whole screen, in the
order of their file names, with transition effects, subtitles and the folder's
MP3 files as background music. A control panel, an overview of thumbnails for
reordering by drag and drop and an edit menu come with it. The user interface
is in German.")
set(CPACK_PACKAGE_CONTACT ${FOTOREEL_PACKAGE_MAINTAINER})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${FOTOREEL_PACKAGE_MAINTAINER})
# The libraries come from the scan of the program file; the fonts the program draws with and the
# Qt plugins that read WebP and TIFF pictures are loaded at run time, so no scan finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-comic-neue, fonts-liberation2, qt6-image-formats-plugins")
# Qt's German texts in its standard dialogs (the file dialog of "Als Video speichern …").
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
include(CPack)
