package Pic;
my $n = 0;
sub TIESCALAR { bless [] }
sub FETCH { $n++ % 2 ? "odd @>>>\n" : "even @<<<|\n" }
package main;
tie my $pic, 'Pic';
$^A = "";
formline($pic, "x") for 1 .. 3;
print $^A;
