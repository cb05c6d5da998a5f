# Smart match, given/when and formats.
zarn_core_sources(pp_smart.cpp pp_form.cpp)
