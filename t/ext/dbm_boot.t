# the dbm classes' bootstrap checks and the methods they do not have
require VovoVuzoza;
sub E { my $e = $@; $e =~ s/ at \S+ line \d+\.\n\z/\n/; $e }
for (["SDBM_File", "1.05"], ["ODBM_File", "1.06"], ["NDBM_File", "1.07"]) {
    eval { VovoVuzoza::bootstrap(@$_) }; print E();
}
require SDBM_File; require ODBM_File; require NDBM_File;
for my $class (qw(SDBM_File ODBM_File NDBM_File)) {
    no strict 'refs';
    print "$class: ", join(" ", map { defined &{"${class}::$_"} ? $_ : "-" } qw(EXISTS error clearerr filter_store_value)), "\n";
    eval { &{"${class}::DESTROY"}(1) }; print E();
    eval { &{"${class}::FETCH"}(bless([], "Other"), "k") }; print E();
}
# subclasses pass the class check
package My::SDBM; our @ISA = ("SDBM_File");
package main;
use Fcntl;
my $dir = "/tmp/zarn-dbm-boot-$$";
mkdir $dir or die;
END { unlink "$dir/s.pag", "$dir/s.dir"; rmdir $dir }
my $t = tie(my %s, "My::SDBM", "$dir/s", O_RDWR|O_CREAT, 0644) or die;
$s{a} = 1;
print ref($t), " $s{a}\n";
