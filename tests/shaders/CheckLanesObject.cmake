# The file built for AVX2 may define, for others to link against, only its
# entry point and code over its own lane type. A copy of a float or f32x4
# function built there could be the one the linker keeps, and the module
# would then run AVX2 instructions on processors without them.
#
#   cmake -DNM=<nm> "-DOBJECTS=<object>|<object>..." -P CheckLanesObject.cmake
string(REPLACE "|" ";" objects "${OBJECTS}")
list(FILTER objects INCLUDE REGEX "CorvaneLanes8\\.cpp\\.o(bj)?$")
list(LENGTH objects found)
if(NOT found EQUAL 1)
  message(FATAL_ERROR "the AVX2 object is not among the module's objects: ${OBJECTS}")
endif()
execute_process(COMMAND ${NM} -C --defined-only ${objects} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} failed on ${objects}")
endif()
string(REPLACE "\n" ";" lines "${symbols}")
set(foreign "")
set(own 0)
foreach(line IN LISTS lines)
  # Address, type letter, name; a capital letter is a symbol others can link
  # to, but for N, a debugging symbol (the sections of -g in PE objects).
  if(NOT line MATCHES "^[0-9a-fA-F]+ ([A-MO-Z]) (.*)$")
    continue()
  endif()
  set(name "${CMAKE_MATCH_2}")
  if(name MATCHES "^corvane::evaluateEightAtATime\\(" OR name MATCHES "f32x8")
    math(EXPR own "${own} + 1")
  else()
    string(APPEND foreign "\n  ${line}")
  endif()
endforeach()
if(foreign)
  message(FATAL_ERROR "the AVX2 object defines code the baseline module may link to:${foreign}")
endif()
if(own EQUAL 0)
  message(FATAL_ERROR "no symbol found in ${objects}: is nm reading it?")
endif()
message(STATUS "${own} symbols, all of the AVX2 file's own")
