zarn_core_sources(toke_standins.cpp)
