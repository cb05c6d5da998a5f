sub g : a(1 { }
