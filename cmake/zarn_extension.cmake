include(${CMAKE_CURRENT_LIST_DIR}/zarn_constants.cmake)

# zarn_extension(Module::Name SOURCES src... [LIBS lib...] [INCLUDES dir...]
#                [DEFINES def...] [EXPORTS sym...] [TARGET name])
#
# Builds auto/<Module/Path>/<Name>.so under the install-like tree, with the
# core's flags, exporting only boot_<Module__Name> and any EXPORTS (hooks a
# linked library looks up by name).  The target name is
# ext_<Module_Name> unless TARGET names it.
function(zarn_extension module)
  cmake_parse_arguments(ZX "" "TARGET" "SOURCES;LIBS;INCLUDES;DEFINES;EXPORTS" ${ARGN})
  string(REPLACE "::" "/" path ${module})
  string(REPLACE "::" "__" boot ${module})
  string(REPLACE "::" "_" tname ${module})
  get_filename_component(leaf ${path} NAME)
  if(ZX_TARGET)
    set(tname ${ZX_TARGET})
  else()
    set(tname ext_${tname})
  endif()
  set(srcs)
  foreach(s ${ZX_SOURCES})
    get_filename_component(abs ${s} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND srcs ${abs})
  endforeach()
  set(vscript ${CMAKE_CURRENT_BINARY_DIR}/${tname}.map)
  set(globals "boot_${boot};")
  foreach(sym ${ZX_EXPORTS})
    string(APPEND globals " ${sym};")
  endforeach()
  file(WRITE ${vscript} "{ global: ${globals} local: *; };\n")
  add_library(${tname} MODULE ${srcs})
  set_target_properties(${tname} PROPERTIES
    PREFIX "" SUFFIX ".so" OUTPUT_NAME ${leaf}
    LIBRARY_OUTPUT_DIRECTORY ${ZARN_ARCH_DIR}/auto/${path}
    POSITION_INDEPENDENT_CODE ON
    LINK_DEPENDS ${vscript})
  target_compile_options(${tname} PRIVATE -fPIC)
  target_link_options(${tname} PRIVATE -Wl,--version-script=${vscript})
  target_include_directories(${tname} PRIVATE ${CMAKE_SOURCE_DIR}/ext ${CMAKE_CURRENT_SOURCE_DIR}
    ${CMAKE_CURRENT_BINARY_DIR} ${ZX_INCLUDES})
  if(ZX_DEFINES)
    target_compile_definitions(${tname} PRIVATE ${ZX_DEFINES})
  endif()
  if(ZX_LIBS)
    target_link_libraries(${tname} PRIVATE ${ZX_LIBS})
  endif()
  # the interpreter must exist before a module is tried against it
  if(TARGET zarn)
    add_dependencies(${tname} zarn)
  endif()
  set_property(GLOBAL APPEND PROPERTY ZARN_EXTENSIONS ${tname})
endfunction()

# zarn_embedded_fuzz_target(NAME src...): a libFuzzer program with a whole
# interpreter in it, which loads the extensions of this build tree (so the
# core goes in whole, its symbols exported, and the binary sits one level
# below the tree's lib/). Without the fuzzer it replays its regression
# corpus, t/fuzz/regress/<NAME>/, in the normal suite.
function(zarn_embedded_fuzz_target name)
  set(srcs)
  foreach(s ${ARGN})
    get_filename_component(abs ${s} ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
    list(APPEND srcs ${abs})
  endforeach()
  if(ZARN_FUZZ)
    set(exe ${name})
  else()
    file(GLOB corpus CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/t/fuzz/regress/${name}/*)
    if(NOT corpus)
      return()
    endif()
    set(exe replay_${name})
    list(APPEND srcs ${CMAKE_SOURCE_DIR}/t/fuzz/replay.cpp)
  endif()
  add_executable(${exe} ${srcs})
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  target_link_libraries(${exe} PRIVATE -Wl,--whole-archive zarncore -Wl,--no-whole-archive m dl crypt)
  target_link_options(${exe} PRIVATE -rdynamic)
  if(ZARN_FUZZ)
    target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
  else()
    add_test(NAME fuzz/${name} COMMAND ${exe} ${corpus})
  endif()
endfunction()
