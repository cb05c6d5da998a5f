# the crlf layer against a model of it: CR LF reads as LF, a lone CR or LF
# passes, and tell counts stored bytes, through reads, lines, getc, eof
# and seeks to any byte, also into the middle of a pair
use strict;
use warnings;

my $f = "/tmp/crlf-model-$$.tmp";
END { unlink $f }
my $state;
sub rnd { $state = ($state * 1103515245 + 12345) % 2147483648; $state % $_[0] }
sub show { defined $_[0] ? "[" . join(",", map { ord } split //, substr($_[0], 0, 30)) . "]" : "undef" }

my @piece = ("\r\n", "\r", "\n", "a", "bb", "ccc" x 30, "\r\r\n", "\n\r");
my $fails = 0;
for my $seed (1 .. 30) {
    $state = $seed;
    my $content = join("", map { $piece[rnd(scalar @piece)] } 1 .. 3000);
    open(my $o, ">:raw", $f) or die;
    print $o $content;
    close $o;
    for my $L (":crlf", ":raw:crlf", ":crlf:utf8", ":mmap:crlf") {
        open(my $h, "<$L", $f) or die "$L: $!";
        my $p = 0;
        my $next = sub {
            return undef if $p >= length $content;
            if (substr($content, $p, 2) eq "\r\n") { $p += 2; return "\n" }
            return substr($content, $p++, 1);
        };
        for my $step (1 .. 500) {
            my $op = rnd(6);
            my ($want, $got);
            if ($op == 0) {
                my $n = 1 + rnd(3000);
                $want = "";
                for (1 .. $n) { my $c = $next->(); last unless defined $c; $want .= $c }
                $want = length($want) . ":$want";
                my $r = read($h, my $b, $n);
                $got = "$r:$b";
            }
            elsif ($op == 1) {
                while (defined(my $c = $next->())) { $want .= $c; last if $c eq "\n" }
                $got = <$h>;
            }
            elsif ($op == 2) { $want = $next->(); $got = getc($h) }
            elsif ($op == 3) { $want = $p; $got = tell($h) }
            elsif ($op == 4) { $want = $p >= length($content) ? 1 : 0; $got = eof($h) ? 1 : 0 }
            else { $p = rnd(length($content) + 3); seek($h, $p, 0); next }
            next if (defined $want ? $want : "undef") eq (defined $got ? $got : "undef");
            print "seed $seed $L step $step op $op at $p: want ", show($want), " got ", show($got), "\n";
            $fails++;
            last;
        }
        close $h;
    }
}
print "crlf against the model: $fails failures\n";

# writes: every LF goes out as CR LF across buffer boundaries, with $|
# switched on and off on the way, and tell counts the stored bytes
$fails = 0;
for my $seed (1 .. 30) {
    $state = $seed;
    for my $L (":crlf", ":raw:crlf", ":mmap:crlf", ":crlf:utf8") {
        open(my $o, ">$L", $f) or die "$L: $!";
        my $model = "";
        my $tell_ok = 1;
        for (1 .. 300) {
            my $s = join("", map { ("\n", "\r", "x", "yy" x 20, "\r\n", "z" x 4000)[rnd(6)] } 1 .. 1 + rnd(5));
            if (rnd(7) == 0) { my $old = select($o); $| = rnd(2); select($old) }
            print $o $s;
            (my $t = $s) =~ s/\n/\r\n/g;
            $model .= $t;
            $tell_ok = 0 if tell($o) != length $model;
        }
        close $o;
        open(my $r, "<:raw", $f) or die;
        my $got = do { local $/; <$r> };
        close $r;
        next if $got eq $model && $tell_ok;
        print "seed $seed $L: wrote ", length($got), " bytes of ", length($model), ", tell ", ($tell_ok ? "right" : "wrong"), "\n";
        $fails++;
    }
}
print "crlf writes against the model: $fails failures\n";
