# object filters: the class's filter method; a filter that dies leaves $_
# as it was; unimport removes only the oldest filter
package Upper;
sub filter { my ($self) = @_; my $s = Filter::Util::Call::filter_read(); s/object/OBJECT/ if $s > 0; $self->{n}++; $s }
package main;
BEGIN { require Filter::Util::Call; Filter::Util::Call::filter_add(bless { n => 0 }, "Upper") }
print "object filter\n";
BEGIN { Filter::Util::Call::unimport("Upper") }
print "removed again\n";

$_ = "topic";
eval { require "./filter_die.pl" };
print $@, "\$_ is $_\n";

my $out = `$^X -e 'BEGIN { require Filter::Util::Call; Filter::Util::Call::filter_add(sub { Filter::Util::Call::filter_read() }); Filter::Util::Call::unimport() }' 2>&1`;
print $out;
eval { &Filter::Util::Call::real_import(1, 2) };
print $@;
eval { &Filter::Util::Call::filter_read(1, 2) };
print $@;
eval { &Filter::Util::Call::filter_del(1) };
print $@;
