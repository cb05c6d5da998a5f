# zarn_constants(<out_var> MODULE Module::Name NAMES list.txt [PROXY] [LOOKUP]
#                [IDENT c_ident] [OUTPUT file.h])
#
# Runs tools/gen_consts.py on a module's name list at build time; sets
# <out_var> to the generated header (const-<ident>.h in the current binary
# directory unless OUTPUT names it).  List the header among the module's
# SOURCES so that it is made first; the source includes it by its bare
# name (zarn_extension puts the binary directory on the include path).
function(zarn_constants out_var)
  cmake_parse_arguments(ZC "PROXY;LOOKUP" "MODULE;NAMES;IDENT;OUTPUT" "" ${ARGN})
  if(NOT ZC_MODULE OR NOT ZC_NAMES)
    message(FATAL_ERROR "zarn_constants: MODULE and NAMES are required")
  endif()
  if(ZC_IDENT)
    set(ident ${ZC_IDENT})
  else()
    string(REPLACE "::" "__" ident ${ZC_MODULE})
  endif()
  if(ZC_OUTPUT)
    set(out ${ZC_OUTPUT})
  else()
    set(out ${CMAKE_CURRENT_BINARY_DIR}/const-${ident}.h)
  endif()
  get_filename_component(names ${ZC_NAMES} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  set(mode)
  if(ZC_PROXY)
    list(APPEND mode --proxy)
  endif()
  if(ZC_LOOKUP)
    list(APPEND mode --lookup)
  endif()
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/gen_consts.py
            --module ${ZC_MODULE} --ident ${ident} --names ${names} --output ${out} ${mode}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/gen_consts.py ${names}
    COMMENT "Generating the constants of ${ZC_MODULE}")
  set(${out_var} ${out} PARENT_SCOPE)
endfunction()
