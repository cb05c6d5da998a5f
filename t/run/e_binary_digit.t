# the program comes from -e in the .args file; this file is only @ARGV
