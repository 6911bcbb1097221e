# Libraries of the art generators: cairo for shapes, gradients and anti-aliased text,
# FreeType for the fonts' glyphs (libpng for the contact sheet comes with the host layer).
pkg_check_modules(QUAVEL_CAIRO REQUIRED IMPORTED_TARGET cairo cairo-ft)
pkg_check_modules(QUAVEL_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
target_link_libraries(quavel_assets_lib PUBLIC PkgConfig::QUAVEL_CAIRO PkgConfig::QUAVEL_FREETYPE
                                               Threads::Threads)

# The art tests call the generators and writers directly; the test program is defined later
# (tests/), so the link is added once the whole tree is read.
function(_quavel_link_art_tests)
  if(TARGET quavel_test_assets)
    target_link_libraries(quavel_test_assets PRIVATE quavel_assets_lib)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _quavel_link_art_tests)
