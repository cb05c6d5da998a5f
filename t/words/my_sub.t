my sub {}
