# Warnings as errors and the platform's link settings for every project target.
add_library(pbr_options INTERFACE)
add_library(pbr::options ALIAS pbr_options)
target_compile_options(pbr_options INTERFACE -Wall -Wextra -Werror)
if(WIN32)
  # One file to install: the C and C++ runtimes are linked in.
  target_link_options(pbr_options INTERFACE -static-libgcc -static-libstdc++ -static)
  target_compile_definitions(pbr_options INTERFACE WIN32_LEAN_AND_MEAN NOMINMAX)
endif()
