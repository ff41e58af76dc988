# Sound assets: the voice lines of every language (espeak-ng + sox) and the language-independent
# effects and music (our own synthesizer + sox), generated as OGG Vorbis into
#   ${FB_GENERATED_ASSETS}/resources/Sounds/MultiLanguage/<Language>/<clip>.ogg
#   ${FB_GENERATED_ASSETS}/resources/Sounds/NonLanguage/<clip>.ogg
#
# Sources: assets/voice/<Language>.json (clip -> speaker + text), assets/voice/speakers.json (voice of
# every language and speaker), assets/sound/effects.json (one recipe per effect or tune).
# At configure time tools/sound/split_sources.py splits them into one source file per clip, rewriting
# only the files whose content changed; every clip has its own build rule on its own source file, so
# editing one line or one recipe rebuilds exactly that clip.
#
# FB_SOUND_SOURCES (default: the repository's assets/) may point elsewhere; the build-rule test uses it.

# The tools run once per clip, so interpreter start-up counts: prefer the system's python3 over
# version-manager shims, which add a shell hop to every start.
find_program(FB_SOUND_PYTHON python3 PATHS /usr/bin /bin NO_DEFAULT_PATH)
if(NOT FB_SOUND_PYTHON)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(FB_SOUND_PYTHON "${Python3_EXECUTABLE}" CACHE FILEPATH "Python 3 for the sound tools" FORCE)
endif()
find_program(FB_ESPEAK_NG espeak-ng)
find_program(FB_SOX sox)
find_program(FB_SOXI soxi)
if(NOT FB_ESPEAK_NG OR NOT FB_SOX OR NOT FB_SOXI)
  message(FATAL_ERROR "Sound assets need espeak-ng and sox (Debian packages espeak-ng, sox, libsox-fmt-base)")
endif()

get_filename_component(FB_SOUND_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(FB_SOUND_TOOLS "${FB_SOUND_ROOT}/tools/sound")
if(NOT DEFINED FB_SOUND_SOURCES)
  set(FB_SOUND_SOURCES "${FB_SOUND_ROOT}/assets")
endif()
set(fb_sound_split_dir "${CMAKE_BINARY_DIR}/sound_sources")
set(fb_sound_out "${FB_GENERATED_ASSETS}/resources/Sounds")

execute_process(
  COMMAND "${FB_SOUND_PYTHON}" "${FB_SOUND_TOOLS}/split_sources.py"
          --voice-dir "${FB_SOUND_SOURCES}/voice" --sound-dir "${FB_SOUND_SOURCES}/sound"
          --out-dir "${fb_sound_split_dir}" --cmake-out "${fb_sound_split_dir}/clips.cmake"
          --assets-dir "${fb_sound_out}"
  RESULT_VARIABLE fb_sound_split_result
  ERROR_VARIABLE fb_sound_split_error)
if(NOT fb_sound_split_result EQUAL 0)
  message(FATAL_ERROR "Sound sources are broken:\n${fb_sound_split_error}")
endif()
file(GLOB fb_voice_scripts CONFIGURE_DEPENDS "${FB_SOUND_SOURCES}/voice/*.json")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${fb_voice_scripts} "${FB_SOUND_SOURCES}/sound/effects.json" "${FB_SOUND_TOOLS}/split_sources.py")
include("${fb_sound_split_dir}/clips.cmake")

set(fb_sound_outputs)
foreach(lang IN LISTS FB_VOICE_LANGUAGES)
  foreach(clip IN LISTS FB_VOICE_CLIPS_${lang})
    set(src "${fb_sound_split_dir}/voice/${lang}/${clip}.json")
    set(out "${fb_sound_out}/MultiLanguage/${lang}/${clip}.ogg")
    add_custom_command(
      OUTPUT "${out}"
      COMMAND "${FB_SOUND_PYTHON}" "${FB_SOUND_TOOLS}/make_voice.py" "${src}" "${out}"
      DEPENDS "${src}" "${FB_SOUND_TOOLS}/make_voice.py"
      COMMENT "Voice ${lang}/${clip}"
      VERBATIM)
    list(APPEND fb_sound_outputs "${out}")
  endforeach()
endforeach()

foreach(clip IN LISTS FB_SOUND_CLIPS)
  set(src "${fb_sound_split_dir}/effects/${clip}.json")
  set(out "${fb_sound_out}/NonLanguage/${clip}.ogg")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND "${FB_SOUND_PYTHON}" "${FB_SOUND_TOOLS}/synth.py" "${src}" "${out}"
    DEPENDS "${src}" "${FB_SOUND_TOOLS}/synth.py"
    COMMENT "Sound ${clip}"
    VERBATIM)
  list(APPEND fb_sound_outputs "${out}")
endforeach()

add_custom_target(sound_assets DEPENDS ${fb_sound_outputs})
add_dependencies(assets sound_assets)

if(NOT FB_SOUND_NO_TESTS)
  add_test(NAME sound_assets_complete
    COMMAND "${FB_SOUND_PYTHON}" "${FB_SOUND_TOOLS}/check_sounds.py"
            --voice-dir "${FB_SOUND_SOURCES}/voice" --sound-dir "${FB_SOUND_SOURCES}/sound"
            --sounds "${fb_sound_out}")
  add_test(NAME sound_assets_incremental
    COMMAND "${FB_SOUND_PYTHON}" "${FB_SOUND_TOOLS}/incremental_test.py"
            --root "${FB_SOUND_ROOT}" --cmake "${CMAKE_COMMAND}" --ninja "${CMAKE_MAKE_PROGRAM}"
            --work "${CMAKE_BINARY_DIR}/sound_incremental_test")
  set_tests_properties(sound_assets_complete sound_assets_incremental PROPERTIES LABELS assets TIMEOUT 600)
  set_tests_properties(sound_assets_incremental PROPERTIES SKIP_RETURN_CODE 77)
endif()
