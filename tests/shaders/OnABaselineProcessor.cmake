# Runs a test executable on an emulated x86-64 processor without AVX
# (qemu-x86_64 -cpu Nehalem): the module must choose a path that processor
# has and give the same results. Skipped, and says so, without qemu-user.
#
#   cmake -DQEMU=<qemu-x86_64 or empty> -DTEST=<executable> -P OnABaselineProcessor.cmake
if(NOT QEMU)
  # ctest reports the test as skipped on this line (SKIP_REGULAR_EXPRESSION).
  message("qemu-x86_64 not installed (Debian package qemu-user): no baseline processor to run on")
  return()
endif()
unset(ENV{PBR_LANES})
execute_process(COMMAND ${QEMU} -cpu Nehalem ${TEST} RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
message("${out}")
if(failed)
  message(FATAL_ERROR "${TEST} failed on a processor without AVX: ${failed}")
endif()
if(NOT out MATCHES "lane path chosen at load: sse2")
  message(FATAL_ERROR "the module did not choose the SSE2 path on a processor without AVX")
endif()
