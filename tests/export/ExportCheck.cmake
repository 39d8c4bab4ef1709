# The export checks, run by ctest (label "export"):
#   -DSTEP=write   exports the examples, the hostile corpus's scene files and
#                  a generated library into OUT with pbr-host --export
#   -DSTEP=check   checks the export folder OUT/<SET> with the formats' own
#                  tools (tools/export-check, installed by npm ci)
#   -DSTEP=refuse  the broken documents of tests/export/broken must be refused
# Without node or tools/export-check/node_modules the check steps say
# "export check skipped" (ctest counts them as skipped): ./scripts/test
# installs them.
cmake_minimum_required(VERSION 3.20)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(run_rc ${rc} PARENT_SCOPE)
  set(run_out "${out}" PARENT_SCOPE)
  set(run_err "${err}" PARENT_SCOPE)
endfunction()

set(CHECKER ${SOURCE}/tools/export-check)
if(STEP STREQUAL "write")
  file(REMOVE_RECURSE ${OUT})
  file(MAKE_DIRECTORY ${OUT})
  run(${HOST} import-scene ${SOURCE}/examples/scenes/sample.qmx --content ${SOURCE}/examples/content
      --json --export ${OUT}/examples/sample)
  if(NOT run_rc EQUAL 0)
    message(FATAL_ERROR "import-scene --export: exit ${run_rc}\n${run_err}")
  endif()
  foreach(set brick_wall painted_steel)
    run(${HOST} import-folder ${SOURCE}/examples/textures/${set} --export ${OUT}/examples/${set} --export-images link)
    if(NOT run_rc EQUAL 0)
      message(FATAL_ERROR "import-folder ${set} --export: exit ${run_rc}\n${run_err}")
    endif()
  endforeach()
  # The hostile corpus: every file check imports (the refused ones export
  # what was built before the refusal, or nothing).
  run(${HOST} check ${SOURCE}/fuzz/corpus/scene_import ${SOURCE}/tests/fixtures --content ${SOURCE}/examples/content
      --jobs 4 --export ${OUT}/corpus)
  if(run_rc GREATER 1)
    message(FATAL_ERROR "check --export of the corpus: exit ${run_rc}\n${run_err}")
  endif()
  run(${PYTHON} ${SOURCE}/tests/export/make_library.py ${OUT}/library-scenes 40 10)
  run(${HOST} check ${OUT}/library-scenes --content ${SOURCE}/examples/content --jobs 4 --export ${OUT}/library)
  if(NOT run_rc EQUAL 0)
    message(FATAL_ERROR "check --export of the generated library: exit ${run_rc}\n${run_out}\n${run_err}")
  endif()
  return()
endif()

if(NOT NODE OR NOT EXISTS ${CHECKER}/node_modules/gltf-validator)
  message("export check skipped: node and tools/export-check/node_modules are needed (npm ci in tools/export-check)")
  return()
endif()
if(STEP STREQUAL "check")
  set(shard)
  if(SHARD)
    set(shard --shard ${SHARD})
  endif()
  run(${NODE} ${CHECKER}/check-export.mjs ${shard} ${OUT}/${SET})
elseif(STEP STREQUAL "refuse")
  run(${NODE} ${CHECKER}/check-export.mjs --refuse ${SOURCE}/tests/export/broken)
endif()
message("${run_out}")
if(NOT run_rc EQUAL 0)
  message(FATAL_ERROR "export check failed (exit ${run_rc})\n${run_err}")
endif()
