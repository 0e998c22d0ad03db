# orv_logic_library(NAME SOURCES ... DEPS ...)
#   A logic library: standard C++ only. Linking Qt into it is a build error,
#   so a stray Qt include cannot slip into the logic layer; so is reaching Qt
#   through a dependency (checked by orv_check_logic_libraries at the end).
function(orv_logic_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  foreach(dep IN LISTS A_DEPS)
    if(dep MATCHES "^Qt")
      message(FATAL_ERROR "${name} is a logic library and must not link ${dep}")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY ORV_LOGIC_LIBRARIES ${name})
endfunction()

# The folder says the layer: under src/, every library outside a ui/ folder,
# src/platform, src/shell and src/app is a logic library. A plain add_library
# there (which could link Qt unchecked) is refused.
function(orv_check_folder_layers dir)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/src ${dir})
  get_property(libs GLOBAL PROPERTY ORV_LOGIC_LIBRARIES)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  if(NOT rel MATCHES "(^|/)ui(/|$)|^(platform|shell|app)(/|$)")
    foreach(t IN LISTS targets)
      get_target_property(type ${t} TYPE)
      if(type MATCHES "LIBRARY$" AND NOT t IN_LIST libs)
        message(FATAL_ERROR "${t} lives in the logic folder src/${rel}: declare it with orv_logic_library,"
                            " or move it to a ui/ folder, src/platform or src/shell if it needs Qt")
      endif()
    endforeach()
  endif()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    orv_check_folder_layers(${sub})
  endforeach()
endfunction()

# Called once every target exists: no logic library may reach Qt through any
# of its dependencies, direct or further down; no library in a logic folder
# escapes that check.
function(orv_check_logic_libraries)
  get_property(top DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
  foreach(dir IN LISTS top)
    if(dir MATCHES "^${PROJECT_SOURCE_DIR}/src/")
      orv_check_folder_layers(${dir})
    endif()
  endforeach()
  get_property(libs GLOBAL PROPERTY ORV_LOGIC_LIBRARIES)
  foreach(lib IN LISTS libs)
    set(seen "")
    set(todo ${lib})
    set(path_${lib} ${lib})
    while(todo)
      list(POP_FRONT todo t)
      if(t IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${t})
      if(t MATCHES "Qt[0-9]*::|^Qt[0-9]")
        message(FATAL_ERROR "${lib} is a logic library but reaches ${t} through ${path_${t}}")
      endif()
      if(NOT TARGET ${t})
        continue()
      endif()
      get_target_property(imported ${t} IMPORTED)
      set(deps "")
      if(NOT imported)
        get_target_property(direct ${t} LINK_LIBRARIES)
        if(direct)
          list(APPEND deps ${direct})
        endif()
      endif()
      get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
      if(iface)
        list(APPEND deps ${iface})
      endif()
      foreach(d IN LISTS deps)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" d "${d}")
        if(d MATCHES "^::@" OR d STREQUAL "")
          continue()
        endif()
        if(NOT DEFINED path_${d})
          set(path_${d} "${path_${t}} -> ${d}")
        endif()
        list(APPEND todo ${d})
      endforeach()
    endwhile()
  endforeach()
endfunction()

# orv_test_suite(NAME [SERIAL] [POSTGRES] [FILTER gtest-filter] SOURCES ... DEPS ...)
#   One GoogleTest executable per subsystem; each TEST becomes a CTest test.
#   SERIAL: its tests run alone (they load the machine or judge round trips).
#   POSTGRES: its tests need the run's PostgreSQL cluster (fixture orv_pg).
#   FILTER: only these cases under their plain names (the rest registered otherwise).
function(orv_test_suite name)
  cmake_parse_arguments(A "SERIAL;POSTGRES" "FILTER" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # The environment goes through `env` as the test's launcher: gtest_discover_tests
  # splits a list-valued ENVIRONMENT property into separate words.
  set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR env
    "QT_QPA_PLATFORM=offscreen"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
    "ORV_BIN_DIR=${CMAKE_BINARY_DIR}/bin"
    "ORV_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data"
    "ORV_PG_TEST_DIR=${ORV_PG_TEST_DIR}")
  set(serial FALSE)
  if(A_SERIAL)
    set(serial TRUE)
  endif()
  set(fixtures "")
  if(A_POSTGRES)
    set(fixtures orv_pg)
  endif()
  set(filter "")
  if(A_FILTER)
    set(filter TEST_FILTER "${A_FILTER}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    ${filter}
    PROPERTIES TIMEOUT 300 RUN_SERIAL ${serial} FIXTURES_REQUIRED "${fixtures}")
endfunction()

# The throwaway PostgreSQL cluster of a test run (tests/support/pg_cluster.sh):
# started before the first suite that needs it, stopped after the last. When it
# cannot start, the tests that need it do not run and the run fails.
# Below /tmp, not in the build tree: the cluster runs as the user postgres, who
# may not be able to enter a checkout in a private home directory, and a Unix
# socket path must stay under 108 characters. One directory per build tree.
string(MD5 ORV_BUILD_TREE_HASH "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${ORV_BUILD_TREE_HASH}" 0 12 ORV_BUILD_TREE_HASH)
set(ORV_PG_TEST_DIR /tmp/orv-pg-test-${ORV_BUILD_TREE_HASH})
function(orv_postgres_fixture)
  add_test(NAME orv_pg_cluster_start COMMAND ${PROJECT_SOURCE_DIR}/tests/support/pg_cluster.sh start ${ORV_PG_TEST_DIR})
  set_tests_properties(orv_pg_cluster_start PROPERTIES FIXTURES_SETUP orv_pg TIMEOUT 120)
  add_test(NAME orv_pg_cluster_stop COMMAND ${PROJECT_SOURCE_DIR}/tests/support/pg_cluster.sh stop ${ORV_PG_TEST_DIR})
  set_tests_properties(orv_pg_cluster_stop PROPERTIES FIXTURES_CLEANUP orv_pg TIMEOUT 120)
endfunction()

# orv_benchmark(NAME SOURCES ... DEPS ...)
function(orv_benchmark name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endfunction()
