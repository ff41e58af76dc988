# Fonts: a fallback chain copied from the Debian font packages (fonts-noto-core, fonts-wqy-microhei)
# into ${FB_GENERATED_ASSETS}/fonts/, with fonts/fallback.json listing the chain in order.
# The first entry is the default font; a glyph missing from it is taken from the first later entry
# that has it. "index" is the face index inside a collection file (.ttc).
set(FB_FONT_NOTO /usr/share/fonts/truetype/noto)
set(FB_FONT_WQY /usr/share/fonts/truetype/wqy)
set(FB_FONTS_DIR ${FB_GENERATED_ASSETS}/fonts)

# name | regular file | bold file (or -) | face index | scripts (comma separated) | package
set(fb_font_chain
  "Noto Sans|${FB_FONT_NOTO}/NotoSans-Regular.ttf|${FB_FONT_NOTO}/NotoSans-Bold.ttf|0|Latin,Cyrillic,Greek|fonts-noto-core"
  "Noto Sans Hebrew|${FB_FONT_NOTO}/NotoSansHebrew-Regular.ttf|${FB_FONT_NOTO}/NotoSansHebrew-Bold.ttf|0|Hebrew|fonts-noto-core"
  "Noto Sans Arabic|${FB_FONT_NOTO}/NotoSansArabic-Regular.ttf|${FB_FONT_NOTO}/NotoSansArabic-Bold.ttf|0|Arabic|fonts-noto-core"
  "Noto Sans Devanagari|${FB_FONT_NOTO}/NotoSansDevanagari-Regular.ttf|${FB_FONT_NOTO}/NotoSansDevanagari-Bold.ttf|0|Devanagari|fonts-noto-core"
  "Noto Sans Thai|${FB_FONT_NOTO}/NotoSansThai-Regular.ttf|${FB_FONT_NOTO}/NotoSansThai-Bold.ttf|0|Thai|fonts-noto-core"
  "WenQuanYi Micro Hei|${FB_FONT_WQY}/wqy-microhei.ttc|-|0|Han,Hiragana,Katakana,Hangul|fonts-wqy-microhei")

set(fb_font_json "{\n  \"chain\": [")
set(fb_font_outputs)
set(fb_font_sep "")
foreach(entry ${fb_font_chain})
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 regular)
  list(GET fields 2 bold)
  list(GET fields 3 index)
  list(GET fields 4 scripts)
  list(GET fields 5 package)
  set(files ${regular})
  if(NOT bold STREQUAL "-")
    list(APPEND files ${bold})
  endif()
  foreach(f ${files})
    if(NOT EXISTS ${f})
      message(FATAL_ERROR "Font ${f} not found (Debian package ${package}); run scripts/setup")
    endif()
    get_filename_component(fname ${f} NAME)
    add_custom_command(
      OUTPUT ${FB_FONTS_DIR}/${fname}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${FB_FONTS_DIR}
      COMMAND ${CMAKE_COMMAND} -E copy ${f} ${FB_FONTS_DIR}/${fname}
      DEPENDS ${f}
      COMMENT "Font ${fname}"
      VERBATIM)
    list(APPEND fb_font_outputs ${FB_FONTS_DIR}/${fname})
  endforeach()
  get_filename_component(regular_name ${regular} NAME)
  if(bold STREQUAL "-")
    set(bold_json "null")
  else()
    get_filename_component(bold_name ${bold} NAME)
    set(bold_json "\"${bold_name}\"")
  endif()
  string(REPLACE "," "\", \"" scripts_json "${scripts}")
  string(APPEND fb_font_json "${fb_font_sep}\n    {\"name\": \"${name}\", \"file\": \"${regular_name}\", \"bold\": ${bold_json}, \"index\": ${index}, \"scripts\": [\"${scripts_json}\"]}")
  set(fb_font_sep ",")
endforeach()
string(APPEND fb_font_json "\n  ]\n}\n")

# Written at configure time into the build tree, copied only when its content changed.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/fonts/fallback.json CONTENT "${fb_font_json}" @ONLY)
add_custom_command(
  OUTPUT ${FB_FONTS_DIR}/fallback.json
  COMMAND ${CMAKE_COMMAND} -E make_directory ${FB_FONTS_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/fonts/fallback.json ${FB_FONTS_DIR}/fallback.json
  DEPENDS ${CMAKE_BINARY_DIR}/fonts/fallback.json
  COMMENT "Font fallback chain"
  VERBATIM)
list(APPEND fb_font_outputs ${FB_FONTS_DIR}/fallback.json)

add_custom_target(font_assets DEPENDS ${fb_font_outputs})
add_dependencies(assets font_assets)

# Every script the game's languages need must be covered by some font of the chain.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME font_chain_check
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/art/check_fonts.py ${FB_FONTS_DIR})
  set_tests_properties(font_chain_check PROPERTIES TIMEOUT 120 LABELS assets ENVIRONMENT PYTHONDONTWRITEBYTECODE=1)
endif()
