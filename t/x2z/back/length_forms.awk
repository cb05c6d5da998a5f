{ a = length($0); b = length($1); c = length(x) }
