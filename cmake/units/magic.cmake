# Magic records and the magic catalogue, globs and stashes, references and
# weak references, the UTF-8 position cache, fast string search, locale and
# taint checks.
zarn_core_sources(mg.cpp gv.cpp sv_ref.cpp util_fbm.cpp locale.cpp taint.cpp)
zarn_unit_test(test_fbm t/unit/test_fbm.cpp t/unit/magic_support.cpp)
zarn_unit_test(test_mg t/unit/test_mg.cpp t/unit/magic_support.cpp)
zarn_unit_test(test_gv t/unit/test_gv.cpp t/unit/magic_support.cpp)
zarn_unit_test(test_sv_ref t/unit/test_sv_ref.cpp t/unit/magic_support.cpp)
zarn_unit_test(test_locale_taint t/unit/test_locale_taint.cpp t/unit/magic_support.cpp)
# Benchmarks, run by hand: build/bin/fbm_bench, build/bin/utf8_pos_bench,
# build/bin/atof_bench
foreach(b fbm_bench utf8_pos_bench atof_bench)
  add_executable(${b} ${CMAKE_SOURCE_DIR}/bench/${b}.cpp ${CMAKE_SOURCE_DIR}/t/unit/magic_support.cpp)
  target_link_libraries(${b} PRIVATE zarncore)
endforeach()
