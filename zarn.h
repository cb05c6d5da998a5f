/* zarn.h: the umbrella header every core source and extension includes.
 *
 * The foundation headers come first in a fixed order, then the message
 * functions (inline code of later headers croaks and warns), then the
 * headers of the other areas.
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
#include "warnings.h"

#include "numeric.h"
#include "utf8.h"
#include "av.h"
#include "hv.h"
#include "gv.h"
#include "mro.h"
#include "mg.h"
#include "op.h"
#include "opcode.h"
#include "cop.h"
#include "pad.h"
#include "zarny.h"
#include "toke.h"
#include "pp.h"
#include "regexp.h"     /* ours: quoted includes search this directory first */
#include "regcomp.h"
#include "zarnio.h"
#include "doio.h"
#include "dump.h"
#include "zarnlife.h"

#endif /* ZARN_H */
