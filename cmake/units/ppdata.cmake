# Run functions of variables, references, assignment, elements, slices and
# list operators (pp_hot.cpp is registered with the op builder).
zarn_core_sources(pp.cpp pp_data.cpp)

zarn_unit_test(test_pp_data t/unit/test_pp_data.cpp t/unit/opbuilder_support.cpp
  t/unit/test_foundation_support.cpp)
