print <DATA>;
__END__
after end
