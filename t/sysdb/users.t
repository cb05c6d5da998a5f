# user and group entries, checked against the local files; the password
# field is never printed

my @pw = getpwnam("root");
print "root: ", scalar(@pw), " fields: $pw[0] uid=$pw[2] gid=$pw[3] age=[$pw[4]] comment=[$pw[5]] dir=$pw[7]\n";
print "password present: ", (defined $pw[1] ? "yes" : "no"), "\n";
print "scalar: ", scalar(getpwnam("root")), " ", scalar(getpwuid(0)), "\n";
my @byuid = getpwuid(0);
print "by uid same entry: ", ("@byuid[0,2,3,6,7,8]" eq "@pw[0,2,3,6,7,8]" ? "yes" : "no"), "\n";
my @none = getpwnam("no_such_user_zz");
print "unknown user: ", scalar(@none), " ", defined(scalar getpwnam("no_such_user_zz")) ? "def" : "undef",
    " ", defined(scalar getpwuid(4000000000)) ? "def" : "undef", "\n";

my @g = getgrgid(0);
print "root group: ", scalar(@g), " fields: $g[0] gid=$g[2] members=[$g[3]]\n";
print "scalar: ", scalar(getgrnam("root")), " ", scalar(getgrgid(0)), "\n";
my @ng = getgrnam("no_such_group_zz");
print "unknown group: ", scalar(@ng), " ", defined(scalar getgrnam("no_such_group_zz")) ? "def" : "undef", "\n";

# every entry of the files, field by field (members joined with spaces)
my ($bad, $n) = (0, 0);
if (open(my $fh, "<", "/etc/passwd")) {
    while (<$fh>) {
        chomp;
        my @f = split /:/, $_, -1;
        my @e = getpwnam($f[0]);
        $n++;
        $bad++ unless "@e[0,2,3,6,7,8]" eq "@f[0,2,3,4,5,6]" && scalar(getpwuid($f[2])) ne "";
    }
}
print "passwd entries agree: ", ($n && !$bad ? "yes" : "no ($bad of $n)"), "\n";
($bad, $n) = (0, 0);
if (open(my $fh, "<", "/etc/group")) {
    while (<$fh>) {
        chomp;
        my @f = split /:/, $_, -1;
        (my $members = $f[3]) =~ tr/,/ /;
        my @e = getgrnam($f[0]);
        $n++;
        $bad++ unless "$e[0]:$e[1]:$e[2]:$e[3]" eq "$f[0]:$f[1]:$f[2]:$members";
    }
}
print "group entries agree: ", ($n && !$bad ? "yes" : "no ($bad of $n)"), "\n";

# iteration restarts with the set operators
setpwent();
my $first = getpwent();
my $count = 1;
$count++ while defined(scalar getpwent());
setpwent();
print "pwent restart: ", (scalar(getpwent()) eq $first ? "yes" : "no"), " count>0: ", ($count > 0 ? "yes" : "no"), "\n";
my @e = getpwent();
print "pwent list: ", scalar(@e), " fields\n";
endpwent();
setgrent();
my @ge = getgrent();
print "grent list: ", scalar(@ge), " fields\n";
print "set and end: ", join(",", setpwent(), endpwent(), setgrent(), endgrent()), "\n";

my $login = getlogin();
print "getlogin: ", (!defined($login) || length($login) ? "ok" : "empty"), "\n";
