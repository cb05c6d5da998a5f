# taint checks of the file and process operators: a value from the
# environment may not name a command or a file to change
my $x = $ENV{PATH};
$ENV{PATH} = "/bin:/usr/bin";
delete @ENV{qw(IFS CDPATH ENV BASH_ENV)};
for my $case (["system", sub { system("echo $x") }], ["exec", sub { exec("echo $x") }],
              ["backtick", sub { my $y = `echo $x` }], ["unlink", sub { unlink $x }],
              ["chmod", sub { chmod 0644, $x }], ["mkdir", sub { mkdir $x }],
              ["rename", sub { rename $x, "y" }], ["chdir", sub { chdir $x }],
              ["kill", sub { kill 0, $x =~ /(\d*)/ ? $x : 1 }]) {
    my ($name, $code) = @$case;
    eval { $code->() };
    (my $msg = $@) =~ s/ at .*//s;
    print "$name: ", ($msg eq "" ? "allowed" : $msg), "\n";
}
print "clean list: ", system("true"), "\n";
print "clean backtick: ", `echo ok`;
