# Runtime assets are generated from the sources under assets/ into ${FB_GENERATED_ASSETS}:
#   resources/   everything loaded by path (sprites, sounds, ...)
#   fonts/       the font fallback chain
# Each asset family adds its own rules from cmake/Assets*.cmake and hangs them on the `assets` target.
add_custom_target(assets ALL)
add_dependencies(fourbirthdays assets)
file(GLOB asset_families CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/Assets?*.cmake)
foreach(family ${asset_families})
  include(${family})
endforeach()
