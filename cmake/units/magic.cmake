# Magic records and the magic catalogue, globs and stashes, references and
# weak references, the UTF-8 position cache, fast string search, locale and
# taint checks.
zarn_core_sources(mg.cpp gv.cpp sv_ref.cpp util_fbm.cpp)
