# libFuzzer targets (clang, the 'fuzz' preset):
#
#   pbr_add_fuzzer(NAME SOURCES... [LIBS targets...] [CORPUS dirs...] [DICT file])
#
# makes the fuzz executable NAME, linked with the libFuzzer driver and LIBS.
# CORPUS lists the folders of seeds scripts/test runs it on, DICT its
# libFuzzer dictionary; by default, for NAME "x_fuzz" (or "x"), corpus/x/ and
# x.dict beside the calling CMakeLists.txt (no dictionary when that file does
# not exist). Seeds kept elsewhere in the tree (the examples, the tests'
# fixtures) are named by their folder rather than copied. Each fuzzer is
# listed in <build>/fuzz-targets.txt, one line each, fields separated by tabs:
# "<executable> <dictionary or -> <seed folder>...".
include_guard(GLOBAL)

function(pbr_add_fuzzer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DICT" "SOURCES;LIBS;CORPUS")
  set(sources ${arg_UNPARSED_ARGUMENTS} ${arg_SOURCES})
  string(REGEX REPLACE "_fuzz$" "" stem ${name})
  if(NOT arg_CORPUS)
    set(arg_CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${stem})
  endif()
  if(NOT arg_DICT AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${stem}.dict)
    set(arg_DICT ${CMAKE_CURRENT_SOURCE_DIR}/${stem}.dict)
  endif()
  set(dict "-")
  if(arg_DICT)
    get_filename_component(dict ${arg_DICT} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(line "$<TARGET_FILE:${name}>\t${dict}")
  foreach(folder IN LISTS arg_CORPUS)
    get_filename_component(folder ${folder} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    string(APPEND line "\t${folder}")
  endforeach()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} pbr::options)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY PBR_FUZZ_LINES "${line}")
endfunction()

function(_pbr_write_fuzz_list)
  get_property(lines GLOBAL PROPERTY PBR_FUZZ_LINES)
  list(JOIN lines "\n" content)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz-targets.txt CONTENT "${content}\n")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _pbr_write_fuzz_list)
