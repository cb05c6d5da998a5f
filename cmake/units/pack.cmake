zarn_core_sources(pp_pack.cpp)
