# Op-tree builder: construction, context, statements and loops, constant
# folding, the peephole optimiser, pads and closures, and the run loop
# with the run functions of the hottest ops.
zarn_core_sources(op.cpp op_ctx.cpp op_flow.cpp op_fold.cpp peep.cpp pad.cpp run.cpp pp_hot.cpp)

zarn_unit_test(test_op t/unit/test_op.cpp t/unit/opbuilder_support.cpp
  t/unit/test_foundation_support.cpp)
zarn_unit_test(test_pad t/unit/test_pad.cpp t/unit/opbuilder_support.cpp
  t/unit/test_foundation_support.cpp)
