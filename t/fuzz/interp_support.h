// A whole interpreter per fuzz input, in a sandbox: no extension can be
// loaded, the ops that touch files, processes, the network or the clock
// are trapped by the operation mask, @ARGV opens nothing, a "#!" line
// runs no other program, and the ids cannot be changed.  Each input gets
// an op budget, a CPU time bound, a bound on pattern-matching steps, a C
// stack bound for nested run loops, a bound on any one allocation and on
// the total it allocates; spending one of them dies as a program's die
// would.  The interpreter is destroyed completely after each input, so
// what it leaks shows.
#ifndef FUZZ_INTERP_SUPPORT_H
#define FUZZ_INTERP_SUPPORT_H

#include <stddef.h>
#include <stdint.h>

struct fz_bounds {
    long ops;              // ops one input may run (BEGIN, main, END together)
    size_t one_alloc;      // bytes of the largest single allocation
    size_t all_allocs;     // bytes all its allocations may take
    long cpu_ms;           // CPU time, for work the op count misses (one
                           // long compile, one big pattern)
    unsigned long match_steps;  // nodes the pattern matcher may visit
};
extern fz_bounds fz_default_bounds;

// Runs the interpreter on args (argv without argv[0]; the program text,
// when the caller has one, is named by fz_program_path()).  With run false
// only the compile phase runs (BEGIN blocks and use included).  Returns
// the parse status.
int fz_interp(int argc, const char *const *args, bool run, const fz_bounds &b = fz_default_bounds);

// A path naming a file that holds data (a memory file, reopened by name).
const char *fz_program_path(const uint8_t *data, size_t size);

#endif
