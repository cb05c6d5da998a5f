# name databases, getlogin, syscall; System V IPC; the crlf and mmap layers
zarn_core_sources(pp_sys_db.cpp pp_sys_ipc.cpp zarnio_crlf.cpp zarnio_mmap.cpp)
