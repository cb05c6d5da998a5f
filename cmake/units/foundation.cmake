# Foundation: value heads, bodies and arenas, reference counts, constructors,
# the stacks and scopes, memory wrappers.
zarn_core_sources(globals.cpp sv.cpp scope.cpp util.cpp)


zarn_unit_test(test_sv t/unit/test_sv.cpp t/unit/test_foundation_support.cpp)
zarn_unit_test(test_scope t/unit/test_scope.cpp t/unit/test_foundation_support.cpp)
zarn_unit_test(test_foundation_util t/unit/test_foundation_util.cpp t/unit/test_foundation_support.cpp)

# A C-level micro-benchmark, run by hand: build/bin/sv_alloc [iterations]
add_executable(sv_alloc ${CMAKE_SOURCE_DIR}/bench/sv_alloc.cpp)
target_link_libraries(sv_alloc PRIVATE zarncore)
