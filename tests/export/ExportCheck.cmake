# The export checks, run by ctest (label "export"):
#   -DSTEP=write   exports the examples, the hostile corpus's scene files and
#                  a generated library into OUT with pbr-host --export
#   -DSTEP=check   checks the export folder OUT/<SET> with the formats' own
#                  tools (tools/export-check, installed by npm ci)
#   -DSTEP=refuse  the broken documents of tests/export/broken must be refused
#   -DSTEP=look    the look comparison: the examples and the generated
#                  library rendered by three.js in headless Chromium beside
#                  the module's preview, under the same probe, camera,
#                  backdrop and tone curve (look_compare); the distribution
#                  of the differences goes to OUT/look/ (report-*.txt, and a
#                  page index-*.html of each pair)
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
if(STEP STREQUAL "look")
  set(look ${OUT}/look)
  file(REMOVE_RECURSE ${look})
  run(${COMPARE} studio ${look} 128)
  set(scenes ${SOURCE}/examples/scenes/sample.qmx)
  file(GLOB library ${OUT}/library-scenes/*.qmx)
  list(SORT library)
  list(APPEND scenes ${library})
  set(all_reports "")
  set(failed "")
  foreach(scene IN LISTS scenes)
    get_filename_component(stem ${scene} NAME_WE)
    file(MAKE_DIRECTORY ${look}/${stem})
    execute_process(COMMAND ${HOST} import-scene ${scene} --content ${SOURCE}/examples/content --json
                            --export ${look}/${stem}/export --preview ${look}/${stem}/preview --size 128
                    OUTPUT_FILE ${look}/${stem}/import.json ERROR_QUIET RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "import-scene ${scene}: exit ${rc}")
    endif()
    run(${NODE} ${CHECKER}/look.mjs ${look}/${stem}/export ${look} ${look}/${stem}/dump.html)
    if(NOT run_rc EQUAL 0)
      message(FATAL_ERROR "the page did not render ${scene}: ${run_out}")
    endif()
    run(${COMPARE} compare ${look}/${stem}/preview ${look}/${stem}/dump.html ${look}/${stem}/import.json
        ${look}/${stem}/report.txt)
    if(run_rc GREATER 1)
      message(FATAL_ERROR "look_compare ${scene}: ${run_err}")
    endif()
    string(APPEND all_reports "${stem}: ${run_out}")
  endforeach()
  file(WRITE ${look}/reports.txt "${all_reports}")
  # The distribution over every material.
  string(REGEX MATCHALL "\n *[0-9]+\\.[0-9]+  [^\n]*" rows "\n${all_reports}")
  set(values "")
  set(unnamed_over 0)
  foreach(row IN LISTS rows)
    string(REGEX MATCH "[0-9]+\\.[0-9]+" v "${row}")
    list(APPEND values ${v})
    if(row MATCHES "OVER 25")
      math(EXPR unnamed_over "${unnamed_over} + 1")
    endif()
  endforeach()
  list(LENGTH values n)
  message("look comparison: ${n} materials; per file in ${look}/reports.txt; ${unnamed_over} over 25 codes without a named loss")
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
