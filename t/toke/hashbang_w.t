#!zarn -w
@a = (5);
print @a[0], "\n";
