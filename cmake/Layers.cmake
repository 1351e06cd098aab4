# One library per source folder, named after its path (platform/rtl -> platform_rtl).
# Sources are every .cpp/.h in the folder itself (not its subfolders).
# Static, unless TV_SHARED_LAYERS: then shared, all in one folder of the build tree (the programs'
# build RPATH names it), each linked with everything it uses (an unresolved symbol fails its link).
function(tv_add_layer)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" name ${rel})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(TV_SHARED_LAYERS)
    add_library(${name} SHARED ${srcs})
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
    target_link_options(${name} PRIVATE LINKER:--no-undefined)
  else()
    add_library(${name} STATIC ${srcs})
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

# A GoogleTest binary for one test folder: every .cpp in it, linked with the shared test main.
# LABELS: unit, db, server, gui, http. The tests of a program that need root (they skip, saying why,
# for any other user) or take another way as root go in an entry of their own (tv_root_rows), labelled
# root: CI runs the suite as an ordinary user, and the entries labelled root once more as root.
# FIXTURES: CTest fixtures it needs (firebird_server, sales_modelo_local). LSAN: a suppression file
# that keeps leak checks on for a program that loads the database engine (see below).
# A path the suite hands a test program in its environment reaches it whole (CTest passes each value
# as it is): spaces, accented letters, quotes and ':' included. No setting names one where it would
# be read as a list or as options (LSAN_OPTIONS, PATH, QT_PLUGIN_PATH).
# Where the suite builds the template of the sales programs' local file.
set(TV_LOCAL_MODELO_DIR ${PROJECT_BINARY_DIR}/tests/sales-modelo-local)

# Compiles the LeakSanitizer suppressions of `file` into the program `target`
# (__lsan_default_suppressions), for it and for each copy of itself it starts. Named in LSAN_OPTIONS
# (suppressions=<path>), the file's path would be cut by the sanitizers' option parser at a space, ','
# or ':' (it stops the program before main), and no quoting holds a path with both quote kinds.
function(tv_lsan_supressoes target file)
  # One spelling of the file for every folder that names it (Ninja takes two for two files).
  get_filename_component(file "${file}" ABSOLUTE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(READ ${file} tv_supressoes)
  string(FIND "${tv_supressoes}" ")tv_supressoes\"" fim)
  if(NOT fim EQUAL -1)
    message(FATAL_ERROR "${file} holds the end of the literal it is compiled into: )tv_supressoes\"")
  endif()
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}.lsan.cpp @ONLY CONTENT [=[
// Made by CMake (tv_lsan_supressoes) from @file@.
#include <sanitizer/lsan_interface.h>

extern "C" const char *__lsan_default_suppressions()
{
    return R"tv_supressoes(@tv_supressoes@)tv_supressoes";
}
]=])
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.lsan.cpp)
endfunction()

function(tv_add_test)
  cmake_parse_arguments(A "" "LSAN" "DEPS;LABELS;FIXTURES" ${ARGN})
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" name ${rel})
  set(name test_${name})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE tests_support ${A_DEPS})
  add_test(NAME ${name} COMMAND ${name})
  set(env "TV_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "TV_BINARY_DIR=${PROJECT_BINARY_DIR}"
          "TV_FB_SERVER_STATE=${PROJECT_BINARY_DIR}/fbserver/state")
  # At exit LeakSanitizer, reading the thread-local blocks it saw libraries loaded at run time ask
  # for (the engine's threads'), now and then reads one that is gone and crashes. With LSAN those are
  # not followed (nor taken as holding pointers: nothing of ours keeps memory only there), and the
  # file suppresses what the engine's client keeps for good; without it such programs check no leaks.
  if(A_LSAN)
    list(APPEND env "ASAN_OPTIONS=intercept_tls_get_addr=0")
    tv_lsan_supressoes(${name} ${A_LSAN})
  elseif("db" IN_LIST A_LABELS OR "server" IN_LIST A_LABELS)
    list(APPEND env "ASAN_OPTIONS=detect_leaks=0")
  endif()
  # The local file's template, built once per suite run (tests/sales/model) and copied by each test.
  if("sales_modelo_local" IN_LIST A_FIXTURES)
    list(APPEND env "TV_LOCAL_MODELO=${TV_LOCAL_MODELO_DIR}")
  endif()
  # The time limit is a net for a hang, not a measure: a machine loaded with other builds and suites
  # runs an entry several times slower than an idle one.
  set_tests_properties(${name} PROPERTIES LABELS "${A_LABELS}" ENVIRONMENT "${env}" TIMEOUT 1800)
  if(A_FIXTURES)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${A_FIXTURES}")
  endif()
endfunction()

# Runs the tests of `program` that FILTER picks (gtest patterns joined by ':', no '-') as a CTest
# entry of its own, <program>_<part>: a program whose tests take long together runs in parts side
# by side. Each test runs once: in the first part whose filter takes it, else in the program's own
# entry. The part has the program's environment and time limit, and its labels and fixtures unless
# LABELS are given (then the server fixture only with the label "server").
function(tv_test_part program part)
  cmake_parse_arguments(A "" "FILTER" "LABELS" ${ARGN})
  get_property(parts GLOBAL PROPERTY tv_parts_${program})
  if(NOT parts)
    get_test_property(${program} ENVIRONMENT env)
    set_property(GLOBAL PROPERTY tv_env_${program} "${env}")
  endif()
  get_property(env GLOBAL PROPERTY tv_env_${program})
  get_test_property(${program} TIMEOUT timeout)
  get_test_property(${program} LABELS labels)
  get_test_property(${program} FIXTURES_REQUIRED fixtures)
  if(A_LABELS)
    set(labels "${A_LABELS}")
    if(NOT "server" IN_LIST labels)
      set(fixtures "")
    endif()
  endif()
  set(filter "${A_FILTER}")
  if(parts)
    set(filter "${filter}-${parts}")
  endif()
  add_test(NAME ${program}_${part} COMMAND ${program})
  set_tests_properties(${program}_${part} PROPERTIES LABELS "${labels}" TIMEOUT ${timeout}
                       ENVIRONMENT "${env};GTEST_FILTER=${filter}")
  if(fixtures)
    set_tests_properties(${program}_${part} PROPERTIES FIXTURES_REQUIRED "${fixtures}")
  endif()
  if("root" IN_LIST labels)
    tv_check_root_names(${program} ${program}_${part} "${A_FILTER}" "${parts}")
  endif()
  if(parts)
    set(parts "${parts}:${A_FILTER}")
  else()
    set(parts "${A_FILTER}")
  endif()
  set_property(GLOBAL PROPERTY tv_parts_${program} "${parts}")
  set_tests_properties(${program} PROPERTIES ENVIRONMENT "${env};GTEST_FILTER=-${parts}")
endfunction()

# The tests of `program` that need root or take another way as root, named by FILTER (as for
# tv_test_part), in the part <program>_<PART> (PART: root unless given), labelled root besides the
# program's labels: the root pass of CI runs these alone, not the whole program again. Give it before
# the program's other parts, so that none of them takes these tests.
function(tv_root_rows program)
  cmake_parse_arguments(A "" "PART;FILTER" "" ${ARGN})
  if(NOT A_PART)
    set(A_PART root)
  endif()
  get_test_property(${program} LABELS labels)
  get_property(parts GLOBAL PROPERTY tv_parts_${program})
  tv_test_part(${program} ${A_PART} FILTER "${A_FILTER}")
  set_property(TEST ${program}_${A_PART} APPEND PROPERTY LABELS root)
  if(NOT "root" IN_LIST labels)
    tv_check_root_names(${program} ${program}_${A_PART} "${A_FILTER}" "${parts}")
  endif()
endfunction()

# A root entry runs only once each name of its list (FILTER, less EXCLUDE: what the parts before
# took) is found to take a test of the program: the check is the entry <entry>_names, a fixture the
# entry requires, so that the root pass runs it too (cmake/RootNames.cmake).
function(tv_check_root_names program entry filter exclude)
  add_test(NAME ${entry}_names
           COMMAND ${CMAKE_COMMAND} -DENTRY=${entry} -DPROGRAM=$<TARGET_FILE:${program}> "-DFILTER=${filter}"
                   "-DEXCLUDE=${exclude}" -P ${PROJECT_SOURCE_DIR}/cmake/RootNames.cmake)
  get_property(env GLOBAL PROPERTY tv_env_${program})
  set_tests_properties(${entry}_names PROPERTIES LABELS unit TIMEOUT 300 FIXTURES_SETUP ${entry}_names
                       ENVIRONMENT "${env}")
  set_property(TEST ${entry} APPEND PROPERTY FIXTURES_REQUIRED ${entry}_names)
endfunction()

# A Google Benchmark program: bench/<name>.cpp
function(tv_add_bench name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchExecucao.cpp)
  # The watcher of the run's folder and servers is the tests' own (ProcessoDeTeste.h).
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_libraries(${name} PRIVATE benchmark::benchmark Qt6::Core ${A_DEPS})
endfunction()
