# The op table goes first in the core library: when a link pulls it, the
# run functions it names are still undefined as the archive scan reaches
# their real objects, which all come before the weak stand-ins.
zarn_core_sources(${CMAKE_BINARY_DIR}/generated/opcode.cpp)
