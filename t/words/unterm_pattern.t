$x =~ /abc
;
