# GoogleTest for a cross build: no GoogleTest package exists for the target, so it is built from the
# sources that Debian's libgtest-dev ships (/usr/src/googletest), and every find_package(GTest) of the
# tree then finds these targets (GTest::gtest, GTest::gtest_main).
include(FetchContent)
set(SUITE_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
if(NOT EXISTS ${SUITE_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${SUITE_GOOGLETEST_SOURCE} (apt-get install libgtest-dev)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
FetchContent_Declare(GTest SOURCE_DIR ${SUITE_GOOGLETEST_SOURCE} OVERRIDE_FIND_PACKAGE)
FetchContent_MakeAvailable(GTest)
