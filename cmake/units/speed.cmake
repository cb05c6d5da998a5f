# Compiler help for the hot paths.  Both stay reproducible from the plain
# `make`; configure with -DZARN_HOT_O3=OFF or -DZARN_LTO=ON to change them.
#
# ZARN_HOT_O3: the run loop, the numeric, scalar and context ops and the
# value layer they call are built at -O3 (about 1% fewer instructions on
# the numeric benchmarks; the rest of the program stays at -O2).
# ZARN_LTO: link-time optimisation of the core library and the program; it
# saved about 1% more and makes every link recompile the whole core, so it
# is off unless asked for.
option(ZARN_HOT_O3 "Build the hot interpreter units at -O3" ON)
option(ZARN_LTO "Link-time optimisation of the core and the program" OFF)

set(ZARN_HOT_UNITS run.cpp pp_num.cpp pp_elem.cpp pp_hot.cpp pp_ctl.cpp pp.cpp pp_sub.cpp
  sv.cpp sv_edit.cpp sv_conv.cpp scope.cpp av.cpp hv.cpp)
string(TOUPPER "${CMAKE_BUILD_TYPE}" zarn_build_type)
if(ZARN_HOT_O3 AND NOT ZARN_ASAN AND NOT ZARN_FUZZ
   AND zarn_build_type MATCHES "^(RELWITHDEBINFO|RELEASE)$")
  foreach(u ${ZARN_HOT_UNITS})
    set_property(SOURCE ${CMAKE_SOURCE_DIR}/${u} APPEND PROPERTY COMPILE_OPTIONS -O3)
  endforeach()
endif()

if(ZARN_LTO AND NOT ZARN_ASAN AND NOT ZARN_FUZZ)
  set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)
endif()
