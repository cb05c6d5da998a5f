zarn_core_sources(pp_pat.cpp)
