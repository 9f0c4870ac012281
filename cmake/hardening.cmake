# SPDX-License-Identifier: GPL-3.0-or-later
# The program is built as Debian builds its packages: with the compiler and linker flags of
# `DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags` (fortified functions, stack
# protector, format checks, read-only relocations bound at start, "-z now"), as a
# position-independent executable. The optimisation and debug flags stay the build type's;
# Debug builds (where fortification needs optimisation) and systems without dpkg-buildflags
# build without them. Tests and benchmarks that link fotoreel_core run its hardened code.

option(FOTOREEL_HARDENING "Build the program with Debian's hardening flags" ON)

find_program(FOTOREEL_DPKG_BUILDFLAGS dpkg-buildflags)

# The flags of one kind (CPPFLAGS, CXXFLAGS, LDFLAGS) without those the build type or the map
# above sets, into `variable`.
function(fotoreel_debian_flags kind variable)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${FOTOREEL_DPKG_BUILDFLAGS} --get ${kind}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^(-g.*|-O.*|-ffile-prefix-map=.*|-fdebug-prefix-map=.*)$")
    set(${variable} ${flags} PARENT_SCOPE)
endfunction()

if(FOTOREEL_HARDENING AND FOTOREEL_DPKG_BUILDFLAGS AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    fotoreel_debian_flags(CPPFLAGS FOTOREEL_HARDENING_CPPFLAGS)
    fotoreel_debian_flags(CXXFLAGS FOTOREEL_HARDENING_CXXFLAGS)
    fotoreel_debian_flags(LDFLAGS FOTOREEL_HARDENING_LDFLAGS)
    message(STATUS "Hardening: ${FOTOREEL_HARDENING_CPPFLAGS} ${FOTOREEL_HARDENING_CXXFLAGS} "
        "${FOTOREEL_HARDENING_LDFLAGS}")
    include(CheckPIESupported)
    check_pie_supported()
    foreach(target fotoreel_core fotoreel)
        target_compile_options(${target} PRIVATE
            ${FOTOREEL_HARDENING_CPPFLAGS} ${FOTOREEL_HARDENING_CXXFLAGS})
        set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    endforeach()
    target_link_options(fotoreel PRIVATE ${FOTOREEL_HARDENING_LDFLAGS})
endif()
