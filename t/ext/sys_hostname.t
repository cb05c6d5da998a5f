# Sys::Hostname: gethostname(2), the uname fallback, the cache, the croaks
use strict;
use Sys::Hostname;

chomp(my $uname = `uname -n`);
my $name = hostname();
print "matches uname: ", ($name eq $uname ? 1 : 0), "\n";
print "ghname: ", (Sys::Hostname::ghname() eq $uname ? 1 : 0), "\n";
eval { Sys::Hostname::ghname(1) }; print $@;

# remembered: a later failure of gethostname changes nothing
{
    no warnings 'redefine';
    local *Sys::Hostname::ghname = sub { die "asked again\n" };
    print "cached: ", (hostname() eq $name ? 1 : 0), "\n";
}

# gethostname failing (undef) falls back to uname -n
{
    no warnings 'redefine';
    local *Sys::Hostname::ghname = sub { undef };
    local $Sys::Hostname::host;
    print "fallback: ", (hostname() eq $uname ? 1 : 0), "\n";
    # and when uname cannot run either, a clear croak at the caller
    local $Sys::Hostname::host;
    local $ENV{PATH} = "/nonexistent";
    eval { hostname() };
    print $@;
}
