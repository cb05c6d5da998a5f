# The foundation's weak stand-ins for other areas go late in the core
# library: an archive member with the real definition must come first, or
# a unit test's link would pick the stand-in.
zarn_core_sources(neighbours.cpp)
