# the library asks the script side for the registry while it loads: a
# registry sub that gives no hash reference stops the load
require VovoVuzoza;
{
    no warnings 'once';
    *Hash::Util::FieldHash::_ob_reg = sub { [] };
}
eval { VovoVuzoza::bootstrap("Hash::Util::FieldHash", "1.04") };
print $@ =~ /^Can't get object registry hash at / ? "Can't get object registry hash\n" : $@;
