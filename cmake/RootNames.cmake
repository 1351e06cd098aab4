# The list of a root entry names its tests one by one: a name that takes no test (one renamed or
# gone, or taken by a part given before) would leave that test out of the root pass without a word.
# Fails naming each name of FILTER (gtest patterns joined by ':') that takes no test of PROGRAM once
# EXCLUDE (the patterns of the parts before) is taken away.
#   cmake -DENTRY=<ctest entry> -DPROGRAM=<test program> -DFILTER=<names> [-DEXCLUDE=<patterns>] -P RootNames.cmake
string(REPLACE ":" ";" names "${FILTER}")
if(NOT names)
  message(FATAL_ERROR "${ENTRY}: its list of tests is empty")
endif()
set(missing "")
foreach(name IN LISTS names)
  set(filter "${name}")
  if(EXCLUDE)
    string(APPEND filter "-${EXCLUDE}")
  endif()
  execute_process(COMMAND "${PROGRAM}" --gtest_list_tests "--gtest_filter=${filter}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ENTRY}: ${PROGRAM} did not list its tests (${rc}):\n${err}")
  endif()
  # A test's line is indented under its suite's.
  if(NOT out MATCHES "(^|\n)  [^ \n]")
    list(APPEND missing "${name}")
  endif()
endforeach()
if(missing)
  list(JOIN missing "\n  " text)
  message(FATAL_ERROR "${ENTRY} names what takes no test of ${PROGRAM} (renamed, gone, or run by a part given "
                      "before it), and would run without it:\n  ${text}")
endif()
message(STATUS "${ENTRY}: each of its names takes a test")
