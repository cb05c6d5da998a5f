# Control flow, eval frames and the compile-error queue.
zarn_core_sources(pp_ctl.cpp pp_sub.cpp qerror.cpp)
zarn_unit_test(test_ctl t/unit/test_ctl.cpp t/unit/life_support.cpp)
