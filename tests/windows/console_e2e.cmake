# Both programs walked in a console under wine: a driver of our own starts them on its console,
# types key records into it and reads the cells back (console_driver.cpp).
add_executable(qav_console_driver ${CMAKE_CURRENT_LIST_DIR}/console_driver.cpp)
target_link_options(qav_console_driver PRIVATE -municode)
add_executable(qav_stub_program ${CMAKE_CURRENT_LIST_DIR}/stub_program.cpp)

set(qav_e2e_dir ${CMAKE_CURRENT_BINARY_DIR}/console_e2e)
add_test(NAME windows.console_e2e
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/in_console.sh --prefix ${QAV_WINEPREFIX}
                 --timeout 240 --log ${qav_e2e_dir}.log
                 -- $<TARGET_FILE:qav_console_driver> ${qav_e2e_dir}.log
                 $<TARGET_FILE:QAVLUBES> $<TARGET_FILE:QAVWORDS>
                 $<TARGET_FILE:qav_stub_program> ${qav_e2e_dir})
set_tests_properties(windows.console_e2e PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300
                     LABELS "windows;e2e")

# The same in a window too small for the screen: the notice alone.
add_test(NAME windows.console_too_small
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/in_console.sh --prefix ${QAV_WINEPREFIX}
                 --timeout 120 --log ${qav_e2e_dir}_small.log --size 70x20
                 -- $<TARGET_FILE:qav_console_driver> ${qav_e2e_dir}_small.log
                 $<TARGET_FILE:QAVLUBES> $<TARGET_FILE:QAVWORDS>
                 $<TARGET_FILE:qav_stub_program> ${qav_e2e_dir}_small small)
set_tests_properties(windows.console_too_small PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 180
                     LABELS "windows;e2e")

# With standard input and output redirected, as from a Unix shell.
add_test(NAME windows.redirected
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/redirected.sh --prefix ${QAV_WINEPREFIX}
                 $<TARGET_FILE:QAVLUBES> ${CMAKE_CURRENT_BINARY_DIR}/redirected)
set_tests_properties(windows.redirected PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 240
                     LABELS "windows;e2e")
