# Special variables, tie callbacks and element proxies, the tie ops and the
# uninitialized-value warning.
zarn_core_sources(mg_vars.cpp mg_tie.cpp pp_tie.cpp sv_uninit.cpp)
zarn_unit_test(test_magicvars t/unit/test_magicvars.cpp t/unit/vars_support.cpp)
zarn_unit_test(test_tie t/unit/test_tie.cpp t/unit/vars_support.cpp)
zarn_unit_test(test_uninit t/unit/test_uninit.cpp t/unit/vars_support.cpp)
