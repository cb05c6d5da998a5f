( "1st" => "SPACE" );
