# Weak stand-ins for the op-tree dumps; late, so that the archive member
# with the real definitions comes first.
zarn_core_sources(dump_neighbours.cpp)
