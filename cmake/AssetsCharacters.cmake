# Characters: from the rigs (assets/art/Characters/<Name>/rig.json) and the shared clip library
# (assets/characters/) tools/characters/make_characters.py writes into ${FB_GENERATED_ASSETS}/resources/
#   Characters/<Name>.json       one template per character (root <Name>: Animator, BoxCollider2D; parts)
#   Animators/Character.json     the controller every character shares (Animators/<Name>.json for the
#                                characters with clips of their own: the same states, their own clips)
#   Anim/Character/<clip>.json   the shared clips;  Anim/<Name>/<clip>.json  a character's own clips
# One command per output, each depending only on its sources, so an unchanged one is never redone.
find_package(Python3 COMPONENTS Interpreter REQUIRED)

set(FB_CHAR_TOOL ${CMAKE_SOURCE_DIR}/tools/characters/make_characters.py)
set(FB_CHAR_SOURCE ${CMAKE_SOURCE_DIR}/assets/characters)
set(FB_CHAR_STATES ${FB_CHAR_SOURCE}/states.json)
set(FB_CHAR_CLIPS ${FB_CHAR_SOURCE}/clips)
set(FB_CHAR_OUT ${FB_GENERATED_ASSETS}/resources)

file(GLOB fb_char_rigs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/art/Characters/*/rig.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${FB_CHAR_STATES})
file(READ ${FB_CHAR_STATES} fb_char_states_json)

# The files a clip source builds on ("base", followed to the end of the chain).
function(fb_char_clip_deps source out_var)
  set(deps ${source})
  set(cur ${source})
  foreach(guard RANGE 8)
    file(READ ${cur} content)
    string(JSON base ERROR_VARIABLE err GET "${content}" base)
    if(err OR base STREQUAL "")
      break()
    endif()
    get_filename_component(dir ${cur} DIRECTORY)
    get_filename_component(cur "${dir}/${base}.json" ABSOLUTE)
    if(NOT EXISTS ${cur})
      break()  # the generator reports the missing base
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${cur})
    list(APPEND deps ${cur})
  endforeach()
  set(${out_var} ${deps} PARENT_SCOPE)
endfunction()

set(fb_char_outputs)

# Shared clips.
file(GLOB fb_char_shared_clips CONFIGURE_DEPENDS ${FB_CHAR_CLIPS}/*.json)
foreach(src ${fb_char_shared_clips})
  get_filename_component(clip ${src} NAME_WE)
  set(out ${FB_CHAR_OUT}/Anim/Character/${clip}.json)
  fb_char_clip_deps(${src} deps)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${Python3_EXECUTABLE} ${FB_CHAR_TOOL} clip --source ${src} --rigs ${fb_char_rigs} --out ${out}
    DEPENDS ${deps} ${fb_char_rigs} ${FB_CHAR_TOOL}
    COMMENT "Character clip ${clip}"
    VERBATIM)
  list(APPEND fb_char_outputs ${out})
endforeach()

# The shared controller.
set(out ${FB_CHAR_OUT}/Animators/Character.json)
add_custom_command(
  OUTPUT ${out}
  COMMAND ${Python3_EXECUTABLE} ${FB_CHAR_TOOL} controller --states ${FB_CHAR_STATES} --clips ${FB_CHAR_CLIPS} --out ${out}
  DEPENDS ${FB_CHAR_STATES} ${FB_CHAR_TOOL} ${fb_char_shared_clips}
  COMMENT "Character controller"
  VERBATIM)
list(APPEND fb_char_outputs ${out})

# Characters with clips of their own: their clips and controller.
string(JSON fb_char_own_count ERROR_VARIABLE fb_char_err LENGTH "${fb_char_states_json}" characters)
if(fb_char_err)
  set(fb_char_own_count 0)
endif()
if(fb_char_own_count GREATER 0)
  math(EXPR fb_char_last "${fb_char_own_count} - 1")
  foreach(i RANGE ${fb_char_last})
    string(JSON who MEMBER "${fb_char_states_json}" characters ${i})
    file(GLOB own_clips CONFIGURE_DEPENDS ${FB_CHAR_CLIPS}/${who}/*.json)
    foreach(src ${own_clips})
      get_filename_component(clip ${src} NAME_WE)
      set(out ${FB_CHAR_OUT}/Anim/${who}/${clip}.json)
      fb_char_clip_deps(${src} deps)
      add_custom_command(
        OUTPUT ${out}
        COMMAND ${Python3_EXECUTABLE} ${FB_CHAR_TOOL} clip --source ${src} --rigs ${fb_char_rigs} --character ${who} --out ${out}
        DEPENDS ${deps} ${fb_char_rigs} ${FB_CHAR_TOOL}
        COMMENT "Character clip ${who}/${clip}"
        VERBATIM)
      list(APPEND fb_char_outputs ${out})
    endforeach()
    set(out ${FB_CHAR_OUT}/Animators/${who}.json)
    add_custom_command(
      OUTPUT ${out}
      COMMAND ${Python3_EXECUTABLE} ${FB_CHAR_TOOL} controller --states ${FB_CHAR_STATES} --clips ${FB_CHAR_CLIPS}
              --character ${who} --out ${out}
      DEPENDS ${FB_CHAR_STATES} ${FB_CHAR_TOOL} ${fb_char_shared_clips} ${own_clips}
      COMMENT "Character controller ${who}"
      VERBATIM)
    list(APPEND fb_char_outputs ${out})
  endforeach()
endif()

# One template per character.
foreach(rig ${fb_char_rigs})
  get_filename_component(dir ${rig} DIRECTORY)
  get_filename_component(who ${dir} NAME)
  file(GLOB sidecars CONFIGURE_DEPENDS ${dir}/*.json)
  set(out ${FB_CHAR_OUT}/Characters/${who}.json)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${Python3_EXECUTABLE} ${FB_CHAR_TOOL} template --rig ${rig} --states ${FB_CHAR_STATES} --out ${out}
    DEPENDS ${sidecars} ${FB_CHAR_STATES} ${FB_CHAR_TOOL}
    COMMENT "Character template ${who}"
    VERBATIM)
  list(APPEND fb_char_outputs ${out})
endforeach()

add_custom_target(character_assets DEPENDS ${fb_char_outputs})
add_dependencies(assets character_assets)

# The generator's own checks: broken rigs, clips and tables are refused with the file named.
add_test(NAME character_generator_check
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/characters/make_characters_check.py ${FB_CHAR_TOOL}
          ${CMAKE_SOURCE_DIR}/assets)
set_tests_properties(character_generator_check PROPERTIES TIMEOUT 120 LABELS assets ENVIRONMENT PYTHONDONTWRITEBYTECODE=1)
