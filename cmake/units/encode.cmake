# Encode's table engine, compiled into its test beside the built-in tables.
zarn_unit_test(test_encode_engine t/unit/test_encode_engine.cpp
  xmods/Encode/encengine.cpp xmods/Encode/builtin.cpp)
