print <<'EOT';
a\\b \n
EOT
print 'a\\b', qq{\n};
