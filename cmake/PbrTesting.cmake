# GoogleTest and the one-line test helper:
#
#   pbr_add_test(NAME SOURCES... [THREADED sources...] [PREFIX text] [LIBS targets...])
#
# makes the test executable NAME from SOURCES (relative to the calling
# folder), linked with GoogleTest, GoogleMock, the project's warning options,
# LIBS and the test main of tests/main/TestMain.cpp, which gives every test
# process a temporary folder of its own (ctest runs test cases in parallel).
# THREADED sources (tests that run several threads at once) make a second
# executable NAME_threads with the same LIBS, whose tests carry the ctest
# label "threads": the ThreadSanitizer build runs the tests of that label.
# PREFIX goes before the name of each test case (for sources built twice).
# Every test gets these definitions:
#   PBR_MODULE_PATH  the built module (pbrmat.so / pbrmat.dll), built first
#   PBR_HOST_PATH    the built pbr-host executable, built first
#   PBR_SOURCE_DIR   the source tree, for fixtures under examples/ or tests/
# Native builds register each test case with ctest (gtest_discover_tests).
# Cross builds register the executable as one ctest test, run through
# CMAKE_CROSSCOMPILING_EMULATOR (wine); scripts/test runs them.
include_guard(GLOBAL)

if(WIN32 OR CMAKE_CROSSCOMPILING)
  # No GoogleTest in the target sysroot: build it from Debian's sources.
  set(PBR_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
  if(NOT EXISTS ${PBR_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest sources not found in ${PBR_GOOGLETEST_SOURCE_DIR} "
                        "(Debian package 'googletest')")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  add_subdirectory(${PBR_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/_deps/googletest
                   EXCLUDE_FROM_ALL SYSTEM)
  # Test executables carry the static runtime like the module does.
  foreach(_pbr_gt gtest gtest_main gmock gmock_main)
    target_link_options(${_pbr_gt} INTERFACE -static-libgcc -static-libstdc++ -static)
  endforeach()
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

add_library(pbr_test_main STATIC ${PROJECT_SOURCE_DIR}/tests/main/TestMain.cpp)
target_link_libraries(pbr_test_main PUBLIC pbr::options GTest::gmock GTest::gtest)

function(pbr_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PREFIX" "SOURCES;LIBS;THREADED")
  set(sources ${arg_UNPARSED_ARGUMENTS} ${arg_SOURCES})
  if(NOT sources)
    message(FATAL_ERROR "pbr_add_test(${name}): no sources")
  endif()
  _pbr_test_executable(${name} "${sources}" "${arg_LIBS}" "" "${arg_PREFIX}")
  if(arg_THREADED)
    _pbr_test_executable(${name}_threads "${arg_THREADED}" "${arg_LIBS}" threads "${arg_PREFIX}")
  endif()
endfunction()

# One test executable, its tests registered with ctest under LABEL and with
# PREFIX (if any).
function(_pbr_test_executable name sources libs label prefix)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${libs} pbr_test_main)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    PBR_MODULE_PATH="$<TARGET_FILE:pbrmat>"
    PBR_HOST_PATH="$<TARGET_FILE:pbr-host>"
    PBR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_dependencies(${name} pbrmat pbr-host)
  set(labels)
  if(label)
    set(labels LABELS ${label})
  endif()
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 600 ${labels})
  else()
    # Listed when ctest starts, so a build never runs a test binary.
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      NO_PRETTY_VALUES
      TEST_PREFIX "${prefix}"
      PROPERTIES TIMEOUT 300 ${labels})
  endif()
  set_property(GLOBAL APPEND PROPERTY PBR_TEST_TARGETS ${name})
endfunction()
