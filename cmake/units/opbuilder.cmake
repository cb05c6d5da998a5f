# Op-tree builder: construction, context, statements and loops, constant
# folding, the peephole optimiser, pads and closures, and the run loop
# with the run functions of the hottest ops.
zarn_core_sources(op.cpp op_ctx.cpp op_flow.cpp op_fold.cpp peep.cpp pad.cpp run.cpp pp_hot.cpp pp_elem.cpp)
# check routines, patterns and transliteration tables, use/no and module
# loading from native code
zarn_core_sources(op_check.cpp op_pm.cpp op_sub.cpp op_use.cpp op_load.cpp)

zarn_unit_test(test_op t/unit/test_op.cpp t/unit/opbuilder_support.cpp
  t/unit/test_foundation_support.cpp)
zarn_unit_test(test_ck t/unit/test_ck.cpp t/unit/opbuilder_support.cpp
  t/unit/test_foundation_support.cpp)
zarn_unit_test(test_pad t/unit/test_pad.cpp t/unit/opbuilder_support.cpp
  t/unit/test_foundation_support.cpp)
