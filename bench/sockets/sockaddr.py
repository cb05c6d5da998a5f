# The Python equivalent of sockaddr.z.
import socket, struct
p = 0
for i in range(1, 1_000_001):
    packed = struct.pack("!HH4s8x", 2, i & 0xffff, socket.inet_aton("10.1.2.3"))
    fam, port, addr = struct.unpack("!HH4s8x", packed)
    p += port
print(p)
