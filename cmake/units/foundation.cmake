# Foundation: value heads, bodies and arenas, reference counts, constructors,
# the stacks and scopes, memory wrappers.  The stand-ins for neighbours are
# registered by zz-foundation.cmake, which sorts after the real definitions.
zarn_core_sources(globals.cpp sv.cpp scope.cpp util.cpp)
