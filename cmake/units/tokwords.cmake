# The tokenizer: words, keywords and declarations; quote-like constructs.
zarn_core_sources(toke_quote.cpp)
