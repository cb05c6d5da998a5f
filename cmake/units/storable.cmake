# Storable: the reader under the fuzzer (from a string and through a
# handle), and the independent network-format codec against the module.
zarn_fuzz_target(fuzz_storable t/fuzz/fuzz_storable.cpp)
zarn_fuzz_target(fuzz_storable_handle t/fuzz/fuzz_storable_handle.cpp)
add_test(NAME storable/netcodec
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/t/ext/Storable/netcodec.py $<TARGET_FILE:zarn>)
# The reader calls back into the interpreter (hooks, module loading): the
# fuzz targets need the whole core, as the interpreter program links it.
if(ZARN_FUZZ)
  function(zarn_storable_fuzz_links)
    foreach(t fuzz_storable fuzz_storable_handle)
      if(TARGET ${t})
        set_property(TARGET ${t} PROPERTY LINK_LIBRARIES -Wl,--whole-archive zarncore -Wl,--no-whole-archive)
        target_link_options(${t} PRIVATE -rdynamic)
      endif()
    endforeach()
  endfunction()
  cmake_language(DEFER CALL zarn_storable_fuzz_links)
endif()
