# IO: blocking mode, flush, positions, the anonymous temporary file,
# push-back, sync, error state, poll, buffering and the constants.
use IO::Handle;
use IO::File;
use IO::Poll qw(POLLIN POLLOUT);
pipe(R, W);
my $h = \*R;
print IO::Handle::blocking($h), IO::Handle::blocking($h, 0), IO::Handle::blocking($h, 0), IO::Handle::blocking($h, 5), " ",
      defined(IO::Handle::flush($h)) ? "d" : "u" . ($! + 0), " ", IO::Handle::flush(\*W), "\n";
close R;
print defined(IO::Handle::blocking(\*R)) ? "d" : "u" . ($! + 0), "\n";
my $fh = IO::File->new_tmpfile;
print $fh "abcdef";
seek($fh, 0, 0);
read($fh, my $x, 2);
my $p = $fh->getpos;
read($fh, $x, 2);
$fh->setpos($p);
read($fh, my $y, 2);
print ref($fh), " $x$y ", scalar(grep { /_GEN_/ } keys %IO::File::), " ", defined($fh->setpos("1234567")) ? "d" : "u" . ($! + 0),
      " ", defined($fh->setpos(undef)) ? "d" : "u", " ", length($p), " ";
seek($fh, 0, 0);
getc($fh);
$fh->ungetc(ord "x");
print getc($fh), getc($fh), " ", $fh->sync, " ", $fh->error, " ", $fh->clearerr, " ", $fh->untaint, " ",
      $fh->ungetc(-1), "\n";
my $t2 = IO::File::new_tmpfile("My::Class");
print ref($t2), " ", scalar(grep { /_GEN_/ } keys %My::Class::), "\n";
pipe(R2, W2);
syswrite(W2, "x");
my ($fd, $ev) = (fileno(R2), POLLIN);
print IO::Poll::_poll(0, $fd, $ev), " $ev ", IO::Poll::_poll(250), " ", IO::Poll::POLLWRNORM(), " ", IO::Poll::POLLNORM(), " ",
      IO::Handle::_IOLBF(), IO::Handle::_IONBF(), " ", IO::Handle::SEEK_END(), IO::Seekable::SEEK_CUR(), "\n";
my $poll = IO::Poll->new;
$poll->mask(\*R2 => POLLIN);
$poll->mask(\*W2 => POLLOUT);
print $poll->poll(1), " ", $poll->events(\*R2), " ", scalar($poll->handles), " ", scalar($poll->handles(POLLOUT)), "\n";
$poll->remove(\*W2);
print scalar($poll->handles), "\n";
eval { IO::Handle::setvbuf(\*STDOUT, 2, 3) }; print $@;
eval { IO::Handle::setvbuf(\*STDOUT, 2, 3, 4) }; print $@;
eval { IO::Handle::setbuf(\*STDOUT, undef) }; print $@;
print scalar(() = IO::Handle::setbuf(\*STDIN, undef)), "\n";
eval { IO::Handle::blocking("no such handle") }; print $@ ? "bad handle croaks\n" : "no croak\n";
eval { &IO::Seekable::getpos() }; print $@;
