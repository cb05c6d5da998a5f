# The life cycle's weak stand-ins for other areas go after the real
# definitions in the core library.
zarn_core_sources(life_neighbours.cpp life_die.cpp)
