# The digest and transfer-encoding engines of Digest::SHA, Digest::MD5 and
# MIME::Base64, tested as plain C.
zarn_unit_test(test_digest t/unit/test_digest.cpp
  xmods/Digest-SHA/sha.cpp xmods/Digest-MD5/md5.cpp xmods/MIME-Base64/mimecode.cpp)
zarn_fuzz_target(fuzz_mimecode t/fuzz/fuzz_mimecode.cpp xmods/MIME-Base64/mimecode.cpp)
zarn_fuzz_target(fuzz_shawrite t/fuzz/fuzz_shawrite.cpp xmods/Digest-SHA/sha.cpp)
zarn_fuzz_target(fuzz_shaload t/fuzz/fuzz_shaload.cpp t/unit/test_foundation_support.cpp
  xmods/Digest-SHA/sha.cpp xmods/Digest-SHA/shafile.cpp)
