zarn_core_sources(pp_num.cpp)
