zarn_core_sources(pp_str.cpp)
