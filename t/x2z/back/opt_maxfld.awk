{ print $2; print }
