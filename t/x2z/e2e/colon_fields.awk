BEGIN { FS = ":" }
{ print $1 }
