# write: missing formats, a refused ~~ line, too few arguments and a closed
# handle
use warnings;
$SIG{__WARN__} = sub { print "warn: $_[0]" };
format STDOUT =
@<< @<<
"one"
.
write;
$~ = "MISSING";
print eval { write; 1 } ? "written\n" : $@;
open(my $fh, ">", "/dev/null") or die;
print eval { write $fh; 1 } ? "written\n" : $@;
open(LOG, ">", "/dev/null") or die;
print eval { write LOG; 1 } ? "written\n" : $@;
format REP =
~~ @##
1
.
$~ = "REP";
print eval { write; 1 } ? "written\n" : $@;
format CL =
closed
.
close LOG;
select((select(LOG), $~ = "CL")[0]);
print write(LOG) ? "true\n" : "false\n";
# a format in a string eval that never ends
print eval "format NOEND =\nabc\n" // "undef\n", $@;
# a top-of-page format named through $^ that does not exist
open(TOPH, ">", "/dev/null") or die;
select((select(TOPH), $^ = "NOTOP", $~ = "CL")[0]);
print eval { write TOPH; 1 } ? "written\n" : $@;
