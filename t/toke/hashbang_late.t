#!zarn -M strict
1;
