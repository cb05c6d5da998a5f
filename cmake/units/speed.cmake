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

# ZARN_PGO: a profile-guided core.  An instrumented interpreter is built
# first in pgo/build under the build tree and runs tools/pgo-train.z (the
# classic benchmarks at small sizes); the core and the program are then
# compiled with the counts it left (about 5% fewer instructions).  The
# profile is made once per build tree: a function edited since then no
# longer matches it and is compiled as without a profile, which costs
# speed, never correctness.  Remove <build>/pgo to train again.
# ZARN_PGO_GENERATE (set only for that inner build): the directory the
# instrumented program writes its counts to.
set(zarn_pgo_default OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 11
   AND zarn_build_type MATCHES "^(RELWITHDEBINFO|RELEASE)$" AND NOT ZARN_ASAN AND NOT ZARN_FUZZ)
  set(zarn_pgo_default ON)
endif()
option(ZARN_PGO "Compile the core with a profile of the benchmark programs" ${zarn_pgo_default})
set(ZARN_PGO_GENERATE "" CACHE PATH "Instrumented build: where the profile goes (internal)")
mark_as_advanced(ZARN_PGO_GENERATE)

# Object files are named relative to each build tree, so that the inner
# tree's counts match the outer tree's objects.
function(zarn_pgo_instrument)
  if(NOT TARGET zarncore OR NOT TARGET zarn)
    return()
  endif()
  set(flags -fprofile-generate=${ZARN_PGO_GENERATE} -fprofile-update=single
            -fprofile-prefix-path=${CMAKE_BINARY_DIR})
  target_compile_options(zarncore PRIVATE ${flags})
  target_compile_options(zarn PRIVATE ${flags})
  target_link_options(zarncore INTERFACE -fprofile-generate)
endfunction()

function(zarn_pgo_use)
  if(NOT TARGET zarncore OR NOT TARGET zarn)
    return()
  endif()
  set(pgo ${CMAKE_BINARY_DIR}/pgo)
  set(stamp ${pgo}/profile.stamp)
  if(CMAKE_GENERATOR MATCHES "Makefiles")
    # $(MAKE) lets the inner build share the outer one's job slots
    set(build_inner $(MAKE) -C ${pgo}/build zarn zarn_lib)
  else()
    set(build_inner ${CMAKE_COMMAND} --build ${pgo}/build --target zarn zarn_lib)
  endif()
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR} -B ${pgo}/build -G ${CMAKE_GENERATOR}
            -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE} -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
            -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER} -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
            -DZARN_HOT_O3=${ZARN_HOT_O3} -DZARN_PGO=OFF -DZARN_PGO_GENERATE=${pgo}/profile
    COMMAND ${build_inner}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${pgo}/profile ${pgo}/scratch
    COMMAND ${CMAKE_COMMAND} -E make_directory ${pgo}/scratch
    COMMAND ${pgo}/build/bin/zarn ${CMAKE_SOURCE_DIR}/tools/pgo-train.z
            ${CMAKE_SOURCE_DIR}/bench/classic ${pgo}/scratch
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/pgo-train.z
    COMMENT "Training the profile-guided build"
    VERBATIM)
  add_custom_target(zarn_pgo_profile DEPENDS ${stamp})
  add_dependencies(zarncore zarn_pgo_profile)

  # a new profile recompiles what uses it
  get_property(srcs GLOBAL PROPERTY ZARN_CORE_SOURCES)
  set_property(SOURCE ${srcs} ${CMAKE_SOURCE_DIR}/zarnmain.cpp APPEND PROPERTY OBJECT_DEPENDS ${stamp})
  # -Wno-coverage-mismatch: a stale profile is dropped function by function
  set(flags -fprofile-use=${pgo}/profile -fprofile-partial-training
            -fprofile-prefix-path=${CMAKE_BINARY_DIR} -Wno-missing-profile -Wno-coverage-mismatch)
  target_compile_options(zarncore PRIVATE ${flags})
  target_compile_options(zarn PRIVATE ${flags})
endfunction()

# deferred to the end of the top directory, where the core targets exist;
# the conditions of the default hold even where the cache says ON
if(ZARN_PGO_GENERATE)
  cmake_language(DEFER CALL zarn_pgo_instrument)
elseif(ZARN_PGO AND zarn_pgo_default)
  cmake_language(DEFER CALL zarn_pgo_use)
endif()
