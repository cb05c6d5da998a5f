# Control flow, eval frames and the compile-error queue.
zarn_core_sources(pp_ctl.cpp qerror.cpp)
