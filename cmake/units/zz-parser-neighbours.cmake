# The parser's weak stand-ins for other areas go after the real
# definitions in the core library.
zarn_core_sources(parser_neighbours.cpp)
