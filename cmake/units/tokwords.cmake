# The tokenizer: words, keywords and declarations; quote-like constructs.
zarn_core_sources(toke_words.cpp toke_quote.cpp)

zarn_unit_test(test_toke_words t/unit/test_toke_words.cpp
  t/unit/parser_support.cpp t/unit/test_foundation_support.cpp)
