# The Windows build's tests run under Debian's wine, in a prefix of the build's own: made once
# by the first test (the fixture), the wine processes ended by the last.
set(QAV_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "wine prefix for the tests")
set(qav_wine_sh ${CMAKE_CURRENT_LIST_DIR}/wine.sh)

add_test(NAME windows.wine_prefix COMMAND bash ${qav_wine_sh} --prefix ${QAV_WINEPREFIX} --boot)
set_tests_properties(windows.wine_prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 400
                     LABELS windows)
add_test(NAME windows.wine_stop COMMAND bash ${qav_wine_sh} --prefix ${QAV_WINEPREFIX} --stop)
set_tests_properties(windows.wine_stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60
                     LABELS windows)

# qav_wine_test(<target> TIMEOUT <seconds> LABELS <labels>): the whole executable as one test.
function(qav_wine_test target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT" "LABELS")
  add_test(NAME ${target}
           COMMAND bash ${qav_wine_sh} --prefix ${QAV_WINEPREFIX} --timeout ${arg_TIMEOUT}
                   -- $<TARGET_FILE:${target}> --gtest_brief=1)
  math(EXPR ctest_timeout "${arg_TIMEOUT} + 30")
  set_tests_properties(${target} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT ${ctest_timeout}
                       LABELS "windows;${arg_LABELS}")
endfunction()
