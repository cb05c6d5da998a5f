# The weak stand-ins for run functions and check routines go last in the
# core library: an archive member that defines the real function must come
# before them, or a unit test's link would pick the stand-in.
zarn_core_sources(${CMAKE_BINARY_DIR}/generated/opstubs.cpp)
zarn_core_sources(${CMAKE_BINARY_DIR}/generated/opstubs_ck.cpp)
