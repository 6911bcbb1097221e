# Installed like any program: `cmake --install build --prefix P` puts the four programs in
# P/bin, the thirty data files in P/share/quavel (where the installed programs look for them,
# host/paths.cpp), the song texts quavel-assets compiles in P/share/quavel/songs, the licence
# and documents in P/share/doc/quavel and a man page per program in P/share/man/man1.
# `cpack -G DEB` in the build folder wraps the same tree into a Debian package for /usr.

set(_programs quavel quavel-record quavel-play quavel-assets)
install(TARGETS ${_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(_data_files)
foreach(n RANGE 1 30)
  string(LENGTH "${n}" _len)
  math(EXPR _pad "3 - ${_len}")
  string(REPEAT "0" ${_pad} _zeros)
  list(APPEND _data_files ${QUAVEL_DATA_DIR}/quavel.${_zeros}${n})
endforeach()
install(FILES ${_data_files} DESTINATION ${CMAKE_INSTALL_DATADIR}/quavel)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/music/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quavel/songs
        FILES_MATCHING PATTERN "*.song")

# The licence goes in once, under the name Debian keeps a package's licence by.
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
# A Debian changelog (a native package's changelog.gz), made from cmake/changelog.in at the
# project's version; gzip -n keeps it the same from build to build.
configure_file(${CMAKE_SOURCE_DIR}/cmake/changelog.in ${CMAKE_BINARY_DIR}/changelog @ONLY)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
  COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/changelog
  VERBATIM)
add_custom_target(quavel_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}
        FILES_MATCHING PATTERN "*.md" PATTERN "man" EXCLUDE)

# Man pages from each program's own --help, so that they never drift from the options, with
# the descriptions, files and examples of docs/man.
find_program(HELP2MAN_EXECUTABLE help2man)
if(NOT HELP2MAN_EXECUTABLE)
  message(FATAL_ERROR "help2man is needed for the man pages (apt-get install help2man)")
endif()
set(_summary_quavel "a music disk from the DOS era, in a window with sound")
set(_summary_quavel-record "run the quavel show headless in virtual time and record it")
set(_summary_quavel-play "play a MOD file through quavel's own module player")
set(_summary_quavel-assets "build and check quavel's thirty data files")
set(_man_pages)
foreach(p ${_programs})
  set(_page ${CMAKE_BINARY_DIR}/man/${p}.1)
  set(_parts ${CMAKE_SOURCE_DIR}/docs/man/${p}.h2m ${CMAKE_SOURCE_DIR}/docs/man/common.h2m)
  add_custom_command(
    OUTPUT ${_page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${HELP2MAN_EXECUTABLE} --no-info --no-discard-stderr
            --version-string=${PROJECT_VERSION} --name=${_summary_${p}}
            --include=${CMAKE_SOURCE_DIR}/docs/man/${p}.h2m
            --include=${CMAKE_SOURCE_DIR}/docs/man/common.h2m --output=${_page}
            $<TARGET_FILE:${p}>
    COMMAND gzip -9nf ${_page}
    DEPENDS ${p} ${_parts}
    COMMENT "Man page of ${p}"
    VERBATIM)
  list(APPEND _man_pages ${_page}.gz)
endforeach()
add_custom_target(quavel_man ALL DEPENDS ${_man_pages})
install(FILES ${_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The Debian package. dpkg-shlibdeps finds the libraries the programs link; SDL2 and
# libsamplerate are opened at run time (host/audio_sdl.cpp, host/audio_pcm.cpp) and the VGA's
# text font and the art's fonts are read from their packages, so those are named here.
set(CPACK_PACKAGE_NAME quavel)
set(CPACK_PACKAGE_VENDOR "the quavel developers")
set(CPACK_PACKAGE_CONTACT "the quavel developers <quavel@example.invalid>")
# The extended description's lines stay within 80 columns (Debian's policy), the leading
# space dpkg adds included.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "music disk from the DOS era, rebuilt on a small emulated PC
quavel plays nine selectable songs and four more in its scenes, mixed in
software through one of seven emulated output devices, while it runs a fixed
show. quavel opens a window, quavel-record runs the show headless and records
frames, sound and video, quavel-play plays any MOD file through the same
player, and quavel-assets builds and checks the data files.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0, libsamplerate0, unifont, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ffmpeg")
include(CPack)
