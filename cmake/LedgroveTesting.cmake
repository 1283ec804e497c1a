# ledgrove_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [SCREEN <file.json>])
# Builds one QtTest executable and registers it with CTest, offscreen and in a
# UTF-8 locale so that window tests run headless and the same on every machine.
# SCREEN names a screen description of the offscreen platform (beside the
# test's sources) for tests that need a screen of a given size.
function(ledgrove_add_test)
    cmake_parse_arguments(T "" "NAME;SCREEN" "SOURCES;LIBS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} ledgrove_testsupport Qt6::Test)
    target_compile_definitions(${T_NAME} PRIVATE LEDGROVE_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/../data")
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set(platform "offscreen")
    if(T_SCREEN)
        set(platform "offscreen:configfile=${CMAKE_CURRENT_SOURCE_DIR}/${T_SCREEN}")
    endif()
    set(env "QT_QPA_PLATFORM=${platform};LC_ALL=C.UTF-8;LANG=C.UTF-8;QT_LOGGING_RULES=qt.qpa.*=false")
    if(LEDGROVE_SANITIZE)
        # Leaks of the libraries under Qt are listed, with their reasons, in
        # the suppression file; undefined behaviour stops the test with a trace.
        list(APPEND env
            "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tools/sanitizers/lsan.supp:print_suppressions=0"
            "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
    endif()
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600)
endfunction()
