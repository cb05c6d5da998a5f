# a filter installed in BEGIN sees the later lines of a -e program
print `$^X -e 'BEGIN { package UC; use Filter::Util::Call; filter_add(sub { my \$s = filter_read(); s/hello/HELLO/ if \$s > 0; \$s }) };
print "hello\\n";' 2>&1`;
