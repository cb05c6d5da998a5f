{ print NF, $NF, $(NF-1), $(i+1); n = NF }
