# The introspection module's constants, as the core defines them.
zarn_unit_test(test_b_constants t/unit/test_b_constants.cpp)
