# How the suite runs side by side under `ctest -j` (scripts/test.sh passes
# ZURUREDU_TEST_JOBS). The unit program is cut into shards with GoogleTest's
# sharding: shard K of N runs every N-th test from the K-th on, in a process
# of its own.
# Linux: processes share nothing (each test has its own registry store,
# QD_REGISTRY_DIR, and its own scratch directories).
# Windows: the registry, named objects and the debugger channel belong to a
# Wine prefix, so each shard runs in a prefix of its own, and each Windows
# test that runs programs runs once per prefix architecture: win32 (a 32-bit
# Windows) and win64 (WoW64, the registry's second view). A fixture per
# architecture boots its prefixes before those tests and ends their servers
# after them (cmake/wine-prefixes.sh).
set(ZURUREDU_UNIT_SHARDS 16 CACHE STRING "Linux: processes the unit suite is cut into")
set(ZURUREDU_WINE_SHARDS 6 CACHE STRING "Windows: processes, each in a Wine prefix of its own, the unit suite is cut into per architecture")
set(ZURUREDU_WINE_ARCHES win32 win64 CACHE STRING "Windows: the Wine prefix architectures every Windows test runs in")

# Windows: the tests of a process's end while 16 threads trace and of kills
# at random moments fail under Wine when the machine is loaded (finished
# items lost, a dead host's buffer file not recovered). They run in a test
# of their own per architecture, labelled "alone", which scripts/test.sh
# runs after everything else, one architecture after the other, and again
# once when it fails (by hand: `ctest -j -LE alone`, then
# `ctest -L alone --repeat until-pass:2`).
set(ZURUREDU_WINE_UNIT_ALONE "Ends/SinkProcessEnd.*:Windows/SurvivalDeath.*:Windows/SurvivalCrashPart.*"
  CACHE INTERNAL "")
# The prefixes of the tests of zururedu_add_wine_test, one each.
set(ZURUREDU_WINE_TEST_PREFIXES package version_info CACHE INTERNAL "")

function(zururedu_wine_dir var arch)  # the folder of one architecture's prefixes
  set(${var} ${CMAKE_BINARY_DIR}/wine/${arch} PARENT_SCOPE)
endfunction()

# A fixture that copies prefixes, starts their servers before the tests
# that require it and ends them after.
function(zururedu_wine_fixture fixture arch labels)
  zururedu_wine_dir(dir ${arch})
  set(script ${CMAKE_SOURCE_DIR}/cmake/wine-prefixes.sh)
  add_test(NAME ${fixture}-start COMMAND bash ${script} start ${arch} ${dir} ${ARGN})
  add_test(NAME ${fixture}-stop COMMAND bash ${script} stop ${dir} ${ARGN})
  set_tests_properties(${fixture}-start PROPERTIES FIXTURES_SETUP ${fixture} TIMEOUT 300)
  set_tests_properties(${fixture}-stop PROPERTIES FIXTURES_CLEANUP ${fixture} TIMEOUT 60)
  if(labels)
    set_tests_properties(${fixture}-start ${fixture}-stop PROPERTIES LABELS ${labels})
  endif()
endfunction()

if(WIN32)
  foreach(arch ${ZURUREDU_WINE_ARCHES})
    set(names ${ZURUREDU_WINE_TEST_PREFIXES})
    foreach(k RANGE 1 ${ZURUREDU_WINE_SHARDS})
      list(APPEND names shard${k})
    endforeach()
    zururedu_wine_fixture(wine-${arch} ${arch} "" ${names})
    zururedu_wine_fixture(wine-${arch}-alone ${arch} alone alone)
  endforeach()
endif()

# zururedu_add_wine_test(NAME COMMAND...): Windows, the test NAME-ARCH per
# architecture, in that architecture's prefix NAME; @ARCH@ in the command
# stands for the architecture (for a work folder of its own).
function(zururedu_add_wine_test name)
  if(NOT name IN_LIST ZURUREDU_WINE_TEST_PREFIXES)
    message(FATAL_ERROR "${name}: not in ZURUREDU_WINE_TEST_PREFIXES (tests/parallel.cmake)")
  endif()
  foreach(arch ${ZURUREDU_WINE_ARCHES})
    zururedu_wine_dir(dir ${arch})
    string(REPLACE "@ARCH@" ${arch} command "${ARGN}")
    add_test(NAME ${name}-${arch} COMMAND ${command})
    set_tests_properties(${name}-${arch} PROPERTIES FIXTURES_REQUIRED wine-${arch}
      ENVIRONMENT "WINEARCH=${arch};WINEPREFIX=${dir}/${name}")
  endforeach()
endfunction()

# zururedu_add_unit_shards(NAME TARGET TIMEOUT): the shards of the GoogleTest
# program TARGET, named NAME-K on Linux, NAME-ARCH-K and NAME-ARCH-alone on
# Windows.
function(zururedu_add_unit_shards name target timeout)
  if(WIN32)
    foreach(arch ${ZURUREDU_WINE_ARCHES})
      zururedu_wine_dir(dir ${arch})
      foreach(k RANGE 1 ${ZURUREDU_WINE_SHARDS})
        math(EXPR index "${k} - 1")
        add_test(NAME ${name}-${arch}-${k} COMMAND ${target} --gtest_brief=1
          --gtest_filter=-${ZURUREDU_WINE_UNIT_ALONE})
        set_tests_properties(${name}-${arch}-${k} PROPERTIES TIMEOUT ${timeout}
          FIXTURES_REQUIRED wine-${arch}
          ENVIRONMENT "GTEST_TOTAL_SHARDS=${ZURUREDU_WINE_SHARDS};GTEST_SHARD_INDEX=${index};WINEARCH=${arch};WINEPREFIX=${dir}/shard${k}")
      endforeach()
      add_test(NAME ${name}-${arch}-alone COMMAND ${target} --gtest_brief=1
        --gtest_filter=${ZURUREDU_WINE_UNIT_ALONE})
      set_tests_properties(${name}-${arch}-alone PROPERTIES TIMEOUT ${timeout} LABELS alone
        FIXTURES_REQUIRED wine-${arch}-alone ENVIRONMENT "WINEARCH=${arch};WINEPREFIX=${dir}/alone")
    endforeach()
  else()
    foreach(k RANGE 1 ${ZURUREDU_UNIT_SHARDS})
      math(EXPR index "${k} - 1")
      add_test(NAME ${name}-${k} COMMAND ${target} --gtest_brief=1)
      set_tests_properties(${name}-${k} PROPERTIES TIMEOUT ${timeout}
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${ZURUREDU_UNIT_SHARDS};GTEST_SHARD_INDEX=${index}")
    endforeach()
  endif()
endfunction()
