/* zarn.h: the umbrella header every core source includes.
 *
 * The foundation headers come first in a fixed order; the headers of the
 * other areas follow, each only once it exists, so that areas can grow at
 * the same time without editing this file.
 */
#ifndef ZARN_H
#define ZARN_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <errno.h>
#include <unistd.h>
#include <signal.h>

#include "config.h"
#include "handy.h"
#include "sv.h"
#include "util.h"
#include "scope.h"
#include "intrpvar.h"
#include "neighbours.h"

#if __has_include("numeric.h")
#  include "numeric.h"
#endif
#if __has_include("utf8.h")
#  include "utf8.h"
#endif
#if __has_include("warnings.h")
#  include "warnings.h"
#endif
#if __has_include("av.h")
#  include "av.h"
#endif
#if __has_include("hv.h")
#  include "hv.h"
#endif
#if __has_include("gv.h")
#  include "gv.h"
#endif
#if __has_include("mro.h")
#  include "mro.h"
#endif
#if __has_include("mg.h")
#  include "mg.h"
#endif
#if __has_include("op.h")
#  include "op.h"
#endif
#if __has_include("opcode.h")
#  include "opcode.h"
#endif
#if __has_include("cop.h")
#  include "cop.h"
#endif
#if __has_include("pad.h")
#  include "pad.h"
#endif
#if __has_include("zarny.h")
#  include "zarny.h"
#endif
#if __has_include("toke.h")
#  include "toke.h"
#endif
#if __has_include("pp.h")
#  include "pp.h"
#endif
/* the C library has a regexp.h of its own: test for ours by a path that
 * only resolves from the tree top */
#if __has_include("tools/../regexp.h")
#  include "regexp.h"
#endif
#if __has_include("regcomp.h")
#  include "regcomp.h"
#endif
#if __has_include("zarnio.h")
#  include "zarnio.h"
#endif
#if __has_include("doio.h")
#  include "doio.h"
#endif
#if __has_include("dump.h")
#  include "dump.h"
#endif
#if __has_include("zarnlife.h")
#  include "zarnlife.h"
#endif

#endif /* ZARN_H */
