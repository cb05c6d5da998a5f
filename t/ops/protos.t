sub f;
sub f;
sub f($);
sub g { 1 }
sub g { 2 }
sub PI() { 3 }
sub PI() { 3 }
sub PI() { 4 }
sub h($$) { 1 }
sub h(@) { 1 }
