# assigning NF cuts or pads the record
{ n = NF; NF = 2; print; print NF; NF = n + 1; print; NF -= 2; print NF; NF++; print }
