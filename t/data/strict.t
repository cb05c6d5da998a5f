use strict;
my $name = "abcdefghijklmnopqrstuvwxyz0123456789";
eval { my $v = ${$name}; };
print $@;
eval { my @v = @{"short"}; };
print $@;
my $u;
eval { my @v = @$u; };
print $@;
eval { my %v = %$u; };
print $@;
eval { my $v = $$u; };
print $@;
my $ar = [1];
eval { my $v = $ar->{x}; };
print $@;
eval { my $v = ${ \@$ar }; };
print $@;
{
    no strict 'refs';
    our $named = 'ok';
    my $n = "named";
    print ${$n}, " ", ${"main::named"}, "\n";
    my @list = @{"nothing_here"};
    print scalar(@list), "\n";
}
my $undef;
my @flat = @$undef if 0;
print "done\n";
