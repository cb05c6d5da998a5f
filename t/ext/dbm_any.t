# dbmopen through AnyDBM_File, in a program that loads no dbm class
use Fcntl;
my $dir = "/tmp/zarn-dbm-any-$$";
mkdir $dir or die "$dir: $!";
chdir $dir or die;
END { chdir "/"; if (opendir(my $d, $dir)) { unlink map { "$dir/$_" } grep { !/^\.\.?$/ } readdir $d; rmdir $dir } }

dbmopen(my %d, "dm", 0644) or die "$!";
$d{x} = 1;
print ref(tied %d), " @AnyDBM_File::ISA $d{x} ";
dbmclose(%d);
print defined(dbmopen(my %e, "nosuch", 0)) ? "d" : "u", "\n";
dbmopen(my %r, "dm", 0) or die "$!";
print "reopened: $r{x}\n";
dbmclose(%r);
