# libFuzzer targets (clang, the 'fuzz' preset):
#
#   pbr_add_fuzzer(NAME SOURCES... [LIBS targets...] [CORPUS dir])
#
# makes the fuzz executable NAME, linked with the libFuzzer driver and LIBS.
# CORPUS (default: corpus/ beside the calling CMakeLists.txt) is the seed
# corpus scripts/test runs it on. Each fuzzer is listed, with its corpus,
# in <build>/fuzz-targets.txt ("<executable> <corpus>" per line).
include_guard(GLOBAL)

function(pbr_add_fuzzer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "CORPUS" "SOURCES;LIBS")
  set(sources ${arg_UNPARSED_ARGUMENTS} ${arg_SOURCES})
  if(NOT arg_CORPUS)
    set(arg_CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus)
  endif()
  get_filename_component(corpus ${arg_CORPUS} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} pbr::options)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY PBR_FUZZ_LINES "$<TARGET_FILE:${name}> ${corpus}")
endfunction()

function(_pbr_write_fuzz_list)
  get_property(lines GLOBAL PROPERTY PBR_FUZZ_LINES)
  list(JOIN lines "\n" content)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz-targets.txt CONTENT "${content}\n")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _pbr_write_fuzz_list)
