/* zarny_tables.cpp: the parser tables generated from zarny.y. */
#include "zarn.h"
#include "zarny_tab.h"
