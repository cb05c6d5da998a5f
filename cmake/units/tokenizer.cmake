# The tokenizer: numeric and version literals.
zarn_core_sources(toke_num.cpp)
