#!/bin/sh indir
print "stayed\n";
