BEGIN { FS = "," }
{ print $1 }
END { FS = ":" }
