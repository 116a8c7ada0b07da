# The tests of a GoogleTest executable, each with the label "unit", or
# "concurrency" for an executable named test_concurrency_* (the set that also
# runs under ThreadSanitizer).
include(GoogleTest)

function(calvetta_discover_tests target)
  set(labels unit)
  if(target MATCHES "^test_concurrency_")
    set(labels concurrency)
  endif()
  gtest_discover_tests(${target} PROPERTIES LABELS "${labels}" DISCOVERY_TIMEOUT 60)
endfunction()
