# The HTML tokenizer of HTML::Parser, tested with a recording event sink.
zarn_unit_test(test_hparser t/unit/test_hparser.cpp t/unit/test_foundation_support.cpp
  HTML-Parser-3.68/hparser.cpp HTML-Parser-3.68/hpevent.cpp HTML-Parser-3.68/hpentity.cpp)
zarn_fuzz_target(fuzz_html_chunks t/fuzz/fuzz_html_chunks.cpp t/unit/test_foundation_support.cpp
  HTML-Parser-3.68/hparser.cpp HTML-Parser-3.68/hpevent.cpp HTML-Parser-3.68/hpentity.cpp)
zarn_fuzz_target(fuzz_html_entities t/fuzz/fuzz_html_entities.cpp t/unit/test_foundation_support.cpp
  HTML-Parser-3.68/hparser.cpp HTML-Parser-3.68/hpevent.cpp HTML-Parser-3.68/hpentity.cpp)
