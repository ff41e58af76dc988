# The libFuzzer harnesses, one executable per folder of fuzz/corpus/ (clang; scripts/fuzz configures
# this build). Everything is built with the fuzzer's coverage instrumentation; FB_SANITIZE adds the
# address and undefined-behaviour sanitizers.
# clang's own warnings that GCC does not give are not errors here; clang 14 cannot assemble its
# function-type check around coroutines, so that one check is off.
set(fb_fuzz_flags -fsanitize=fuzzer-no-link -fno-sanitize=function -Wno-unknown-warning-option
    -Wno-potentially-evaluated-expression -Wno-unused-lambda-capture)
if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 15)
  list(APPEND fb_fuzz_flags -include ${CMAKE_SOURCE_DIR}/fuzz/compat/SourceLocation.h)
endif()
target_compile_options(fb_objects PRIVATE ${fb_fuzz_flags})
# Readers that verify checksums (the quick PNG decoder) take them as good here, so that the fuzzer's
# changes reach what lies behind them.
target_compile_definitions(fb_objects PRIVATE FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
add_library(fb_fuzz_targets OBJECT ${CMAKE_SOURCE_DIR}/fuzz/Targets.cpp)
target_compile_options(fb_fuzz_targets PRIVATE ${fb_fuzz_flags})
target_link_libraries(fb_fuzz_targets PUBLIC fb_objects)
file(GLOB fuzz_corpora LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/fuzz/corpus/*)
add_custom_target(fuzzers)
foreach(corpus ${fuzz_corpora})
  if(IS_DIRECTORY ${corpus})
    get_filename_component(name ${corpus} NAME)
    add_executable(fuzz-${name} ${CMAKE_SOURCE_DIR}/fuzz/FuzzMain.cpp)
    target_compile_options(fuzz-${name} PRIVATE ${fb_fuzz_flags})
    target_compile_definitions(fuzz-${name} PRIVATE FB_FUZZ_TARGET="${name}")
    target_link_libraries(fuzz-${name} PRIVATE fb_fuzz_targets fb_objects)
    target_link_options(fuzz-${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzzers fuzz-${name})
  endif()
endforeach()
