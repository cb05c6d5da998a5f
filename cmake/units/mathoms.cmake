zarn_core_sources(mathoms.cpp)
