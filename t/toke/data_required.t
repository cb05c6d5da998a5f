require "./data_required.zm";
require "./data_required_end.zm";
print <Req::DATA>;
my @l = <main::DATA>;
print scalar(@l), "\n";
