{ print NR, NF, $NF; $2 = "X"; print }
