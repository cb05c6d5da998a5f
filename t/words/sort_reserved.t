sort;
