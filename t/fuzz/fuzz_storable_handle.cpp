// The Storable reader fuzzed through an in-memory handle (pretrieve).
#define FUZZ_STORABLE_HANDLE 1
#include "fuzz_storable.cpp"
