# The same work as digest.z with hashlib, base64 and binascii.
import sys, hashlib, binascii

what = sys.argv[1] if len(sys.argv) > 1 else 'sha256'
mb = 100 if what.startswith(('b64', 'qp')) else 200
chunk = bytes(((i * 131 + 7) & 255) for i in range(65536))
data = chunk * (mb * 16)

import base64, time
enc = base64.encodebytes(data) if what == 'b64dec' else binascii.b2a_qp(data) if what == 'qpdec' else None
t0 = time.process_time()
if what.endswith('_64'):
    d = hashlib.new(what[:-3])
    mv = memoryview(data)
    for i in range(0, len(data), 64):
        d.update(mv[i:i + 64])
    print(d.hexdigest())
elif what in ('sha1', 'sha256', 'sha512', 'md5'):
    print(hashlib.new(what, data).hexdigest())
elif what == 'b64enc':
    print(len(base64.encodebytes(data)))
elif what == 'b64dec':
    print(len(base64.decodebytes(enc)))
elif what == 'qpenc':
    print(len(binascii.b2a_qp(data)))
elif what == 'none':
    print(len(data))
elif what == 'qpdec':
    print(len(binascii.a2b_qp(enc)))
sys.stderr.write("%s %.2f s\n" % (what, time.process_time() - t0))
