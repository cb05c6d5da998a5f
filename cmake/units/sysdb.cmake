# name databases, getlogin, syscall; System V IPC
zarn_core_sources(pp_sys_db.cpp)
