$f = sub ;
