# Weak stand-ins for what the special-variables area needs of areas not
# built yet.  Registered late so that archive members holding the real
# functions come first.
zarn_core_sources(vars_neighbours.cpp)
