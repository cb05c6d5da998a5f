# System V message queues, semaphores and shared memory.  Linux values:
# IPC_CREAT 01000, IPC_NOWAIT 04000, IPC_RMID 0, IPC_SET 1, IPC_STAT 2,
# GETVAL 12, GETALL 13, SETVAL 16, SETALL 17; ENOMSG 42, EINVAL 22,
# EFAULT 14.  Every object made here is removed again.
my ($CREAT, $NOWAIT, $RMID, $SET, $STAT, $GETVAL, $GETALL, $SETVAL, $SETALL) =
    (0x200, 0x800, 0, 1, 2, 12, 13, 16, 17);
my ($q, $s, $m);
END {
    msgctl($q, $RMID, 0) if defined $q;
    semctl($s, 0, $RMID, 0) if defined $s;
    shmctl($m, $RMID, 0) if defined $m;
}

# message queues
$q = msgget(0, $CREAT | 0600);
print "msgget: ", (defined $q ? "an id" : "failed $!"), "\n";
print "send: ", msgsnd($q, pack("l", 7) . "hello", 0), "\n";
print "send type only: ", msgsnd($q, pack("l", 8), 0), "\n";
eval { msgsnd($q, "abc", 0) };
print $@;
my $buf;
print "receive: ", msgrcv($q, $buf, 100, 0, 0), " length ", length($buf), " [", join("|", unpack("l a*", $buf)), "]\n";
my $b2 = "a much longer old value";
msgrcv($q, $b2, 100, 0, 0);
print "empty text: length ", length($b2), " type ", unpack("l", $b2), "\n";
print "empty queue: [", msgrcv($q, $b2, 100, 0, $NOWAIT), "] errno=", $! + 0, "\n";
my $st;
print "msgctl stat: [", msgctl($q, $STAT, $st), "] ", length($st), " bytes\n";
eval { msgctl($q, $SET, "x") };
print $@;
print "msgctl set: [", msgctl($q, $SET, $st), "]\n";
print "remove: [", msgctl($q, $RMID, 0), "]\n";
my @stack = (1, 2, msgctl($q, $RMID, 0));
print "failed control: ", scalar(@stack), " values, last ", (defined $stack[2] ? "defined" : "undef"), "\n";
undef $q;

# semaphores
$s = semget(0, 3, $CREAT | 0600);
print "semget: ", (defined $s ? "an id" : "failed $!"), "\n";
print "setall: [", semctl($s, 0, $SETALL, pack("S3", 1, 2, 3)), "]\n";
my $all;
semctl($s, 0, $GETALL, $all);
print "getall: ", length($all), " bytes [", join(",", unpack("S*", $all)), "]\n";
print "semop: ", semop($s, pack("s3", 1, -2, 0) . pack("s3", 0, 4, 0)), "\n";
print "getval: [", semctl($s, 0, $GETVAL, 0), "] [", semctl($s, 1, $GETVAL, 0), "]\n";
print "setval: [", semctl($s, 2, $SETVAL, 9), "] ", semctl($s, 2, $GETVAL, 0), "\n";
print "would block: [", semop($s, pack("s3", 1, -1, $NOWAIT)), "] errno=", $! + 0, "\n";
for my $ops ("12345", "", "1234567") {
    $! = 0;
    print "semop of ", length($ops), " bytes: [", semop($s, $ops), "] errno=", $! + 0, "\n";
}
my $ss;
semctl($s, 0, $STAT, $ss);
print "semctl stat: ", length($ss), " bytes\n";
eval { semctl($s, 0, $SETALL, "ab") };
print $@;
semctl($s, 0, $RMID, 0);
undef $s;

# shared memory
$m = shmget(0, 64, $CREAT | 0600);
print "shmget: ", (defined $m ? "an id" : "failed $!"), "\n";
my $sd;
shmctl($m, $STAT, $sd);
print "shmctl stat: ", length($sd), " bytes\n";
eval { shmctl($m, $SET, "short") };
print $@;
print "write: ", shmwrite($m, "abcdefgh", 0, 8), "\n";
print "short write: ", shmwrite($m, "xy", 2, 8), "\n";
print "long write: ", shmwrite($m, "LMNOPQ", 12, 2), "\n";
my $rd;
print "read: ", shmread($m, $rd, 0, 16), " ", length($rd), " [", join(",", unpack("C*", $rd)), "]\n";
print "read at end: ", shmread($m, $rd, 60, 4), " ", length($rd), "\n";
for ([60, 8], [-1, 1], [0, -1], [65, 0]) {
    $! = 0;
    print "out of range @$_: [", shmread($m, $rd, $_->[0], $_->[1]), "] errno=", $! + 0, "\n";
}
$! = 0;
print "write out of range: [", shmwrite($m, "a", 64, 1), "] errno=", $! + 0, "\n";
shmctl($m, $RMID, 0);
undef $m;
print "bad id: [", shmread(-1, $rd, 0, 1), "] errno=", $! + 0, "\n";
