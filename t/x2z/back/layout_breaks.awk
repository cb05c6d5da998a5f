{ for (counter_variable_number_one = 1; counter_variable_number_one < limit_of_loop; counter_variable_number_one++) total++ }
{ if (alpha_value_one == 1 || beta_value_two == 2 || gamma_value_three == 3 || delta_value_four == 4) n++ }
{ if (alpha_value_one == 1 && beta_value_two == 2 && gamma_value_three == 3 && delta_value_four == 4) n++ }
{ print alpha_value_one, beta_value_two, gamma_value_three, delta_value_four, epsilon_value_five }
{ s = alpha_value_one beta_value_two gamma_value_three delta_value_four epsilon_value_five zeta }
{ print "a string literal with many blanks inside that goes well past the seventy-eighth column" }
{ aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa++ }
{ if (first_long_variable_name == second_long_variable_name || third_long_variable_name == fourth) n++ }
{ for (; a < bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb;) x++ }
