# Value utilities: the soundex scan over random UTF-8 and the FastCalc
# subs over random group arrays, each with its extension's source built in.
zarn_fuzz_target(fuzz_soundex t/fuzz/fuzz_soundex.cpp)
zarn_fuzz_target(fuzz_fastcalc t/fuzz/fuzz_fastcalc.cpp t/unit/test_foundation_support.cpp)
