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
#                  page index-*.html of each pair); it fails when the
#                  materials without a named loss differ by more than 10
#                  codes at the median or one of them by more than 25
#   -DSTEP=three   loads every MaterialX document of OUT/<SET> through
#                  three.js's MaterialX loader (the MaterialX package's, in
#                  headless Chromium): no word from the loader, every value
#                  and image of the document in the shader it made
#   -DSTEP=three-refuse  the loader must refuse the broken documents
#   -DSTEP=look-mtlx  the MaterialX documents drawn by that loader beside
#                  the preview, for the examples and the first file of the
#                  generated library (each shader compiles for seconds on
#                  the software rasteriser): OUT/look-mtlx/. It fails when a
#                  document does not load or its shader does not compile;
#                  the differences are reported against the same limits,
#                  which the loader's drawing does not meet (normal-mapped
#                  materials), and do not fail it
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
# Renders SCENES as exported (glTF, or MaterialX through the loader) beside
# the preview into LOOK, and fails past the limits when ENFORCE is set.
function(look_comparison look source scenes enforce)
  file(REMOVE_RECURSE ${look})
  run(${COMPARE} studio ${look} 128)
  set(compare compare)
  set(what "the glTF export")
  if(source STREQUAL "mtlx")
    set(compare compare-mtlx)
    set(what "the MaterialX export through three.js's MaterialX loader")
  endif()
  set(all_reports "")
  foreach(scene IN LISTS scenes)
    get_filename_component(stem ${scene} NAME_WE)
    file(MAKE_DIRECTORY ${look}/${stem})
    execute_process(COMMAND ${HOST} import-scene ${scene} --content ${SOURCE}/examples/content --json
                            --export ${look}/${stem}/export --preview ${look}/${stem}/preview --size 128
                    OUTPUT_FILE ${look}/${stem}/import.json ERROR_QUIET RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "import-scene ${scene}: exit ${rc}")
    endif()
    run(${NODE} ${CHECKER}/look.mjs ${look}/${stem}/export ${look} ${look}/${stem}/dump.html ${source})
    if(NOT run_rc EQUAL 0)
      message(FATAL_ERROR "the page did not render ${scene}: ${run_out}")
    endif()
    run(${COMPARE} ${compare} ${look}/${stem}/preview ${look}/${stem}/dump.html ${look}/${stem}/import.json
        ${look}/${stem}/report.txt)
    if(run_rc GREATER 1)
      message(FATAL_ERROR "look_compare ${scene}: ${run_err}")
    endif()
    string(APPEND all_reports "${stem}: ${run_out}")
  endforeach()
  file(WRITE ${look}/reports.txt "${all_reports}")
  # The distribution over every material; the materials without a named
  # loss must differ by at most 10 codes at the median, none by more than 25.
  string(REGEX MATCHALL "\n *[0-9]+\\.[0-9]+  [^\n]*" rows "\n${all_reports}")
  set(values "")
  set(unnamed "")
  set(over_rows "")
  set(unnamed_over 0)
  foreach(row IN LISTS rows)
    string(REGEX MATCH "[0-9]+\\.[0-9]+" v "${row}")
    list(APPEND values ${v})
    if(NOT row MATCHES "losses named")
      # Fixed width, so that the text sorts as the numbers do.
      string(REGEX REPLACE "^([0-9])\\." "00\\1." v "${v}")
      string(REGEX REPLACE "^([0-9][0-9])\\." "0\\1." v "${v}")
      list(APPEND unnamed ${v})
    endif()
    if(row MATCHES "OVER 25")
      math(EXPR unnamed_over "${unnamed_over} + 1")
      string(APPEND over_rows "${row}")
    endif()
  endforeach()
  list(LENGTH values n)
  list(LENGTH unnamed n_unnamed)
  set(median 0)
  if(n_unnamed GREATER 0)
    list(SORT unnamed)
    math(EXPR middle "${n_unnamed} / 2")
    list(GET unnamed ${middle} median)
    string(REGEX REPLACE "^0+([0-9])" "\\1" median "${median}")
  endif()
  message("look comparison (${source}): ${n} materials, ${n_unnamed} without a named loss: median ${median} codes, "
          "${unnamed_over} over 25; per file in ${look}/reports.txt")
  if(enforce AND (median GREATER 10 OR unnamed_over GREATER 0))
    message(FATAL_ERROR "${what} differs from the preview: median ${median} codes (at most 10), "
                        "${unnamed_over} materials without a named loss over 25:${over_rows}")
  endif()
endfunction()

if(STEP STREQUAL "look")
  set(scenes ${SOURCE}/examples/scenes/sample.qmx)
  file(GLOB library ${OUT}/library-scenes/*.qmx)
  list(SORT library)
  list(APPEND scenes ${library})
  look_comparison(${OUT}/look gltf "${scenes}" ON)
  return()
endif()
if(STEP STREQUAL "look-mtlx")
  if(NOT EXISTS ${CHECKER}/node_modules/@needle-tools/materialx)
    message("export check skipped: the MaterialX package is needed (npm ci in tools/export-check)")
    return()
  endif()
  file(GLOB library ${OUT}/library-scenes/*.qmx)
  list(SORT library)
  list(GET library 0 first)
  look_comparison(${OUT}/look-mtlx mtlx "${SOURCE}/examples/scenes/sample.qmx;${first}" OFF)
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
elseif(STEP STREQUAL "three")
  set(shard)
  if(SHARD)
    set(shard --shard ${SHARD})
  endif()
  run(${NODE} ${CHECKER}/check-mtlx-three.mjs ${shard} ${OUT}/${SET})
elseif(STEP STREQUAL "three-refuse")
  run(${NODE} ${CHECKER}/check-mtlx-three.mjs --refuse ${SOURCE}/tests/export/broken)
endif()
message("${run_out}")
if(NOT run_rc EQUAL 0)
  message(FATAL_ERROR "export check failed (exit ${run_rc})\n${run_err}")
endif()
