# Files, directories, time and processes: the stat cache and the file
# tests, stat, the time operators, the list operators on files and
# processes, the directory operators.
zarn_core_sources(pp_sys_file.cpp pp_sys_proc.cpp)
