# Warnings as errors and the platform's link settings for every project target.
option(PBR_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" ON)
set(PBR_SANITIZE "" CACHE STRING
    "Sanitizers for every target, as a list: address;undefined or thread")

add_library(pbr_options INTERFACE)
add_library(pbr::options ALIAS pbr_options)
target_compile_options(pbr_options INTERFACE -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wpedantic)
if(PBR_WARNINGS_AS_ERRORS)
  target_compile_options(pbr_options INTERFACE -Werror)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # GCC 12 misreports std::string concatenation inlined at -O2 and above as
  # overlapping memcpy (GCC bug 105329).
  target_compile_options(pbr_options INTERFACE -Wno-restrict)
endif()
# Release builds carry line information too; the module's is split off into
# a debug file beside it (plugin/CMakeLists.txt). No path of this machine
# goes into a binary: the source and build folders are named relatively in
# file names of assertions and exceptions and in the debug information, so
# the same source gives the same bytes wherever it is checked out and built.
add_compile_options($<$<CONFIG:Release>:-g>)
# (The later map wins where both apply: a build folder inside the sources.)
target_compile_options(pbr_options INTERFACE "-ffile-prefix-map=${CMAKE_SOURCE_DIR}/="
                       "-ffile-prefix-map=${CMAKE_BINARY_DIR}=.")
if(WIN32)
  # No link time in the PE header, so that two builds of one source match.
  target_link_options(pbr_options INTERFACE -Wl,--no-insert-timestamp)
endif()

if(WIN32)
  # One file to install: the C and C++ runtimes are linked in. --exclude-libs
  # keeps symbols of the static runtime archives out of the export table.
  target_link_options(pbr_options INTERFACE -static-libgcc -static-libstdc++ -static
                      -Wl,--exclude-libs,ALL)
  target_compile_definitions(pbr_options INTERFACE WIN32_LEAN_AND_MEAN NOMINMAX)
endif()

# Sanitizers apply to every target of the build (the test runner included),
# so that instrumented and plain code never mix inside one binary.
if(PBR_SANITIZE)
  if(WIN32)
    message(FATAL_ERROR "PBR_SANITIZE is for native builds only")
  endif()
  if("thread" IN_LIST PBR_SANITIZE AND "address" IN_LIST PBR_SANITIZE)
    message(FATAL_ERROR "ThreadSanitizer and AddressSanitizer cannot be combined")
  endif()
  list(JOIN PBR_SANITIZE "," _pbr_sanitizers)
  add_compile_options(-fsanitize=${_pbr_sanitizers} -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=${_pbr_sanitizers})
  if("undefined" IN_LIST PBR_SANITIZE)
    # Every finding fails the run instead of printing and going on.
    add_compile_options(-fno-sanitize-recover=all)
  endif()
  unset(_pbr_sanitizers)
endif()

# Fuzzing: libFuzzer from clang. Libraries get coverage instrumentation; the
# fuzz executables add the libFuzzer driver (see cmake/PbrFuzzing.cmake).
if(PBR_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "PBR_BUILD_FUZZ needs clang (use the 'fuzz' preset)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
  # clang leaves the sanitizer and coverage runtimes to the executable, so the
  # module's no-undefined-symbols check cannot hold in this build.
  target_link_options(pbr_options INTERFACE -Wl,-z,undefs)
  include(${CMAKE_CURRENT_LIST_DIR}/PbrFuzzing.cmake)
endif()

# A cross build finds no picojson in its target sysroot. The header is plain
# C++, so it is copied into the build tree: adding the build machine's
# /usr/include to a cross compile would shadow the target's C headers.
if(CMAKE_CROSSCOMPILING AND NOT PICOJSON_INCLUDE_DIR)
  find_file(PBR_HOST_PICOJSON_H picojson.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH
            NO_DEFAULT_PATH REQUIRED)
  set(_pbr_picojson_dir ${CMAKE_BINARY_DIR}/_deps/picojson/include)
  configure_file(${PBR_HOST_PICOJSON_H} ${_pbr_picojson_dir}/picojson.h COPYONLY)
  set(PICOJSON_INCLUDE_DIR ${_pbr_picojson_dir} CACHE PATH "Folder of picojson.h")
  unset(_pbr_picojson_dir)
endif()

# The same for the image libraries of Debian's libstb-dev (stb_image.h,
# stb_image_write.h).
if(CMAKE_CROSSCOMPILING AND NOT STB_INCLUDE_DIR)
  set(_pbr_stb_dir ${CMAKE_BINARY_DIR}/_deps/stb/include)
  foreach(_pbr_stb_header stb_image.h stb_image_write.h)
    find_file(PBR_HOST_${_pbr_stb_header} ${_pbr_stb_header} PATHS /usr/include/stb NO_CMAKE_FIND_ROOT_PATH
              NO_DEFAULT_PATH REQUIRED)
    configure_file(${PBR_HOST_${_pbr_stb_header}} ${_pbr_stb_dir}/${_pbr_stb_header} COPYONLY)
  endforeach()
  set(STB_INCLUDE_DIR ${_pbr_stb_dir} CACHE PATH "Folder of stb_image.h and stb_image_write.h")
  unset(_pbr_stb_dir)
  unset(_pbr_stb_header)
endif()
