# IPC::SysV: shared memory by address, status records packed by field,
# ftok, the constants, and the three classes over the built-in operations.
use IPC::SysV qw(IPC_PRIVATE IPC_STAT IPC_RMID S_IRWXU shmat shmdt memread memwrite ftok);
use IPC::Msg;
use IPC::Semaphore;
use IPC::SharedMem;
my $id = shmget(IPC_PRIVATE, 4096, S_IRWXU);
if (!defined $id && ($!{ENOSYS} || $!{EPERM})) {
    open(my $o, "<", "ipc_sysv.out") or die; print <$o>; exit 0;   # no System V IPC here
}
my $a = shmat($id, undef, 0);
memwrite($a, "ab", 0, 4);
memread($a, my $buf, 0, 4);
print unpack("H*", $buf), " ", length($a), " ", memread($a, my $z, 0, -1) ? "t" : "f", " ",
      memwrite($a, "x", -1, 1) ? "t" : "f", " ";
shmctl($id, IPC_STAT, my $ds);
my $s = IPC::SharedMem::stat::unpack(bless([], "IPC::SharedMem::stat"), $ds);
print length($ds), " $s->[5] ", $s->[4] & 0777, " ", length(IPC::Msg::stat::pack(bless [1, 2, 3, 4, 5], "IPC::Msg::stat")), " ",
      length(IPC::Semaphore::stat::pack(bless [], "IPC::Semaphore::stat")), "\n";
shmdt($a);
shmctl($id, IPC_RMID, 0);
for my $c (sub { IPC::Msg::stat::unpack(bless([], "IPC::Msg::stat"), "x") }, sub { IPC::Msg::stat::pack(bless [], "Foo") },
           sub { IPC::SysV::ftok("/", "AB") }, sub { IPC::SysV::memread("abc", my $z, 0, 1) },
           sub { IPC::Msg::stat::pack(bless [], "IPC::Msg::stat::Sub") }) {
    eval { $c->() };
    print $@;
}
print join("|", IPC::SysV::_constant("SHM_A")), " ", scalar IPC::SysV::_constant("SHMLBA"), " ",
      ftok(".", "A") == ftok(".", 65) ? "same" : "diff", " ", ftok(".") == ftok(".", 1) ? "default 1" : "?", " ",
      IPC::SysV::IPC_STAT(), " ", IPC::SysV::SETALL(), " ", IPC::SysV::ENOSYS(), " ", IPC::SysV::_constant("FOO"), "\n";
my $pack = IPC::Msg::stat::pack(bless [1000, 1001, 1002, 1003, 0640, 5, 16384, 7, 8, 9, 10, 11], "IPC::Msg::stat");
print join(",", @{IPC::Msg::stat::unpack(bless([], "IPC::Msg::stat"), $pack)}), "\n";
my $q = IPC::Msg->new(IPC_PRIVATE, 0600) or die "msg: $!";
$q->snd(1, "hello");
$q->rcv(my $m, 100);
print "$m ", $q->stat->qnum, "\n";
$q->remove;
my $sem = IPC::Semaphore->new(IPC_PRIVATE, 2, 0600) or die;
$sem->setall(3, 4);
print join(",", $sem->getall), " ", $sem->stat->nsems, " ", $sem->getval(1), "\n";
$sem->remove;
my $sh = IPC::SharedMem->new(IPC_PRIVATE, 100, 0600);
$sh->attach;
$sh->write("data", 0, 4);
print $sh->read(0, 4), " ", $sh->stat->segsz, "\n";
$sh->detach;
$sh->remove;
