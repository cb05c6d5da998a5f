{ $3 = "x"; print; print length() }
