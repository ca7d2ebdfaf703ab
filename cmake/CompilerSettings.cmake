# Warnings and floating-point settings shared by every target of the project.
add_library(vfocus_settings INTERFACE)
target_compile_options(vfocus_settings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  # Results are defined to the last bit: no contraction into fused multiply-adds, no
  # reassociation (and never -ffast-math).
  -ffp-contract=off)
# CI refuses any warning; a newcomer's build only shows them.
if("$ENV{CI}" STREQUAL "true")
  target_compile_options(vfocus_settings INTERFACE -Werror)
endif()

if(VFOCUS_SANITIZE)
  target_compile_options(vfocus_settings INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(vfocus_settings INTERFACE -fsanitize=address,undefined)
endif()

# libFuzzer needs coverage instrumentation of the code under test, and the sanitizers turn a
# silent memory or arithmetic fault into a crash that it keeps.
if(VFOCUS_BUILD_FUZZERS)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VFOCUS_BUILD_FUZZERS needs Clang (configure with "
                        "-DCMAKE_CXX_COMPILER=clang++)")
  endif()
  target_compile_options(vfocus_settings INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(vfocus_settings INTERFACE -fsanitize=address,undefined)
endif()
