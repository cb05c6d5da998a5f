# Version objects: parsing, the decimal, dotted and string forms,
# comparison, and the native subs of the version class.
zarn_core_sources(vutil.cpp)
