# Handle I/O, second part: unbuffered and positioned I/O, and sockets.
zarn_core_sources(pp_sys_io.cpp pp_sys_sock.cpp)
