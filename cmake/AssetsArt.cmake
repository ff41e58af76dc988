# Sprites: every assets/art/<Family>/<name>.svg is rasterised by rsvg-convert into
# ${FB_GENERATED_ASSETS}/resources/Sprites/<Family>/<name>.png (100 pixels per world unit; the SVG's
# own width and height give the pixel size); a big image is then rewritten with its data in segments
# that the game decodes side by side (tools/png/SegmentedPng.h). Sidecar metadata (<name>.json:
# pivot, ppu) and the character rigs (Characters/<Name>/rig.json) are copied beside the PNGs.
# One command per file, each depending only on its source, so an unchanged source is never redone.
find_program(FB_RSVG_CONVERT rsvg-convert)
find_package(Python3 COMPONENTS Interpreter)
if(NOT FB_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert not found (Debian package librsvg2-bin); run scripts/setup")
endif()

set(FB_ART_SOURCE_DIR ${CMAKE_SOURCE_DIR}/assets/art)
set(FB_SPRITES_DIR ${FB_GENERATED_ASSETS}/resources/Sprites)

file(GLOB_RECURSE fb_art_svgs CONFIGURE_DEPENDS ${FB_ART_SOURCE_DIR}/*.svg)
file(GLOB_RECURSE fb_art_jsons CONFIGURE_DEPENDS ${FB_ART_SOURCE_DIR}/*.json)

set(fb_art_outputs)
foreach(svg ${fb_art_svgs})
  file(RELATIVE_PATH rel ${FB_ART_SOURCE_DIR} ${svg})
  string(REGEX REPLACE "\\.svg$" ".png" rel_png "${rel}")
  set(png ${FB_SPRITES_DIR}/${rel_png})
  get_filename_component(png_dir ${png} DIRECTORY)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${png_dir}
    COMMAND ${FB_RSVG_CONVERT} --format=png --output=${png} ${svg}
    COMMAND fourbirthdays-segment-png ${png}
    DEPENDS ${svg} fourbirthdays-segment-png
    COMMENT "Sprite ${rel_png}"
    VERBATIM)
  list(APPEND fb_art_outputs ${png})
endforeach()

foreach(json ${fb_art_jsons})
  file(RELATIVE_PATH rel ${FB_ART_SOURCE_DIR} ${json})
  set(out ${FB_SPRITES_DIR}/${rel})
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E copy ${json} ${out}
    DEPENDS ${json}
    COMMENT "Sprite metadata ${rel}"
    VERBATIM)
  list(APPEND fb_art_outputs ${out})
endforeach()

add_custom_target(art_assets DEPENDS ${fb_art_outputs})
add_dependencies(assets art_assets)

# The art check rasterises every source again (into a scratch folder), so it also catches a
# source that was broken after the last build; it then checks the built sprites and metadata.
if(Python3_Interpreter_FOUND)
  add_test(NAME art_sources_check
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/art/check_art.py
      --source ${FB_ART_SOURCE_DIR} --sprites ${FB_SPRITES_DIR} --rsvg ${FB_RSVG_CONVERT}
      --scratch ${CMAKE_BINARY_DIR}/art_check)
  set_tests_properties(art_sources_check PROPERTIES TIMEOUT 300 LABELS assets ENVIRONMENT PYTHONDONTWRITEBYTECODE=1)
endif()
