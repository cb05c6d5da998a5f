# Containers: assignment and string editing, arrays, hashes with the shared
# key table and the hints chain, comparison and increment, string helpers.
zarn_core_sources(av.cpp hv.cpp sv_edit.cpp util_str.cpp containers_neighbours.cpp)
