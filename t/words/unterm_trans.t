tr/a/b
