print <<"END HERE";
abc
END HER
