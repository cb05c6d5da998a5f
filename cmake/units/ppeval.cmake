zarn_core_sources(pp_eval.cpp)
