# The same work as digest.z with hashlib, base64 and binascii.
import sys, hashlib, binascii

what = sys.argv[1] if len(sys.argv) > 1 else 'sha256'
mb = 100 if what.startswith(('b64', 'qp')) else 200
chunk = bytes(((i * 131 + 7) & 255) for i in range(65536))
data = chunk * (mb * 16)

if what.endswith('_64'):
    d = hashlib.new(what[:-3])
    mv = memoryview(data)
    for i in range(0, len(data), 64):
        d.update(mv[i:i + 64])
    print(d.hexdigest())
elif what in ('sha1', 'sha256', 'sha512', 'md5'):
    print(hashlib.new(what, data).hexdigest())
elif what == 'b64enc':
    import base64
    print(len(base64.encodebytes(data)))
elif what == 'b64dec':
    import base64
    e = base64.encodebytes(data)
    print(len(base64.decodebytes(e)))
elif what == 'qpenc':
    print(len(binascii.b2a_qp(data)))
elif what == 'qpdec':
    e = binascii.b2a_qp(data)
    print(len(binascii.a2b_qp(e)))
