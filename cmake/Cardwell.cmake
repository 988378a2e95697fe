# Shared build helpers: every target gets the same warnings, output folders and include root.

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/cardwell)
set(CARDWELL_PLUGIN_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/cardwell/plugins)
set(CARDWELL_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/cardwell)
set(CARDWELL_INSTALL_PLUGINDIR ${CARDWELL_INSTALL_LIBDIR}/plugins)
set(CMAKE_INSTALL_RPATH "$ORIGIN/../${CARDWELL_INSTALL_LIBDIR};$ORIGIN;$ORIGIN/..")

# The program's libraries, plug-ins and engines compile in batches of their files (a unity build):
# every file includes much of Qt, which a batch parses once. Names at file scope must therefore
# differ between the files of one target, in anonymous namespaces too.
option(CARDWELL_UNITY "Compile each library's files in batches" ON)

function(cardwell_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(CARDWELL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# cardwell_add_library(<name> [SHARED|STATIC] SOURCES ... [LIBS ...])
# Libraries are shared by default: the program and its plug-ins must see one copy of every
# shared instance (notification centre, defaults, registry).
function(cardwell_add_library name)
  cmake_parse_arguments(ARG "STATIC" "" "SOURCES;LIBS" ${ARGN})
  set(kind SHARED)
  if(ARG_STATIC)
    set(kind STATIC)
  endif()
  add_library(${name} ${kind} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  cardwell_warnings(${name})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${CARDWELL_UNITY})
  if(kind STREQUAL "SHARED")
    install(TARGETS ${name} LIBRARY DESTINATION ${CARDWELL_INSTALL_LIBDIR})
  endif()
endfunction()

# cardwell_add_plugin(<name> SOURCES ... [LIBS ...]): a module the program loads from its plug-ins folder.
function(cardwell_add_plugin name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CARDWELL_PLUGIN_OUTPUT_DIRECTORY})
  cardwell_warnings(${name})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${CARDWELL_UNITY})
  install(TARGETS ${name} LIBRARY DESTINATION ${CARDWELL_INSTALL_PLUGINDIR})
endfunction()

# cardwell_add_engine(<name> FOLDER <maps|directories> SOURCES ... [LIBS ...]): a lookup engine,
# loaded by a host from "lib/cardwell/engines/<folder>", never by the program.
function(cardwell_add_engine name)
  cmake_parse_arguments(ARG "" "FOLDER" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/cardwell/engines/${ARG_FOLDER})
  cardwell_warnings(${name})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${CARDWELL_UNITY})
  install(TARGETS ${name} LIBRARY DESTINATION ${CARDWELL_INSTALL_LIBDIR}/engines/${ARG_FOLDER})
endfunction()

# The meta-object of a test made in one file: its class needs nothing of the headers the file
# includes, so moc reads the file alone (following every include took about a second of each
# test's build). A test with headers of its own, or whose class names an interface declared in
# a header, keeps the automatic moc, which follows includes.
function(cardwell_test_moc name)
  set(sources ${ARGN})
  list(LENGTH sources count)
  if(count EQUAL 1)
    file(READ ${CMAKE_CURRENT_SOURCE_DIR}/${sources} text)
    string(FIND "${text}" "Q_INTERFACES" interfaces)
  endif()
  if(NOT count EQUAL 1 OR NOT interfaces EQUAL -1)
    # Loading the precompiled header costs more than compiling the moc output of its headers.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
      PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    return()
  endif()
  set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF)
  string(FIND "${text}" "Q_OBJECT" object)
  if(object EQUAL -1)
    return()
  endif()
  get_filename_component(base ${sources} NAME_WE)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${name}_moc)
  add_custom_command(OUTPUT ${folder}/${base}.moc
    COMMAND Qt6::moc ${CMAKE_CURRENT_SOURCE_DIR}/${sources} -o ${folder}/${base}.moc
    DEPENDS ${sources} Qt6::moc
    COMMENT "Running moc on ${sources}"
    VERBATIM)
  target_sources(${name} PRIVATE ${folder}/${base}.moc)
  set_source_files_properties(${folder}/${base}.moc PROPERTIES HEADER_FILE_ONLY ON)
  target_include_directories(${name} PRIVATE ${folder})
endfunction()

# The environment of every test: offscreen, and any sanitizer report fatal.
function(cardwell_test_environment variable)
  set(environment "QT_QPA_PLATFORM=offscreen")
  if(CARDWELL_SANITIZE)
    list(APPEND environment
      "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
      "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  endif()
  set(${variable} "${environment}" PARENT_SCOPE)
endfunction()

# cardwell_add_test(<name> SOURCES ... [LIBS ...] [TIMEOUT <s>] [COST <s>] [DESKTOP <size>]
# [FUNCTIONS ...]): one QtTest executable under CTest; FUNCTIONS, when given, the test functions
# that this run of it runs (cardwell_add_test_run runs others).
#
# COST, for a test that runs 10 s or more: its seconds in the CI run (scripts/test.sh on two
# cores: the Debug build under the sanitizers, ctest -j2), as its "Passed" line says, rounded.
# CTest starts the costliest tests first, so that the longest one never starts last while the
# other core idles; a fresh clone has no times of earlier runs to go by. Update the figure when
# the test's time changes by more than a tenth.
function(cardwell_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT;DESKTOP;COST" "SOURCES;LIBS;FUNCTIONS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE CardwellTestSupport Qt6::Test ${ARG_LIBS})
  target_precompile_headers(${name} REUSE_FROM CardwellTestPrecompiled)
  cardwell_test_moc(${name} ${ARG_SOURCES})
  cardwell_warnings(${name})
  if(ARG_DESKTOP)
    # On a desktop of its own (tests/Desktop/with-desktop.sh), ARG_DESKTOP its screen's size.
    add_test(NAME ${name} COMMAND ${CARDWELL_WITH_DESKTOP} ${ARG_DESKTOP} $<TARGET_FILE:${name}> ${ARG_FUNCTIONS})
    # Alone: the window manager's decorations come late on a loaded machine, and the desktop tests
    # read the frames it draws.
    set_tests_properties(${name} PROPERTIES LABELS desktop RUN_SERIAL TRUE)
  else()
    add_test(NAME ${name} COMMAND ${name} ${ARG_FUNCTIONS})
  endif()
  # A ceiling against a hung test, about ten times the slowest ordinary test's run; never an
  # expected duration.
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  cardwell_test_environment(environment)
  if(ARG_DESKTOP)
    cardwell_desktop_environment(environment)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${environment}")
  if(ARG_COST)
    set_tests_properties(${name} PROPERTIES COST ${ARG_COST})
  endif()
endfunction()

# libxkbcommon-x11 copies counted, unterminated names with strndup, which AddressSanitizer's strict
# string checks read as overflows: the desktop tier runs without them.
function(cardwell_desktop_environment variable)
  string(REPLACE "strict_string_checks=1" "strict_string_checks=0" desktop "${${variable}}")
  set(${variable} "${desktop}" PARENT_SCOPE)
endfunction()

# cardwell_add_desktop_test(<name> <test target> <screen size> [<test function>...]): a test
# program of cardwell_add_test run again on a desktop of its own with that screen size.
set(CARDWELL_WITH_DESKTOP ${CMAKE_SOURCE_DIR}/tests/Desktop/with-desktop.sh)
function(cardwell_add_desktop_test name target screen)
  add_test(NAME ${name} COMMAND ${CARDWELL_WITH_DESKTOP} ${screen} $<TARGET_FILE:${target}> ${ARGN})
  get_test_property(${target} ENVIRONMENT environment)
  cardwell_desktop_environment(environment)
  get_test_property(${target} TIMEOUT timeout)
  set_tests_properties(${name} PROPERTIES LABELS desktop RUN_SERIAL TRUE TIMEOUT ${timeout} ENVIRONMENT "${environment}")
endfunction()

# cardwell_add_test_run(<name> <test target> COST <s> FUNCTIONS ...): more test functions of a
# long test of cardwell_add_test, run beside it (its environment and ceiling).
function(cardwell_add_test_run name target)
  cmake_parse_arguments(ARG "" "COST" "FUNCTIONS" ${ARGN})
  add_test(NAME ${name} COMMAND ${target} ${ARG_FUNCTIONS})
  get_test_property(${target} ENVIRONMENT environment)
  get_test_property(${target} TIMEOUT timeout)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout} ENVIRONMENT "${environment}" COST ${ARG_COST})
endfunction()

# cardwell_add_test_fakes(<name> HEADER <file.h> LIBS ...): the meta-objects of a folder's test
# stand-ins, generated and compiled once for every test that uses them.
function(cardwell_add_test_fakes name)
  cmake_parse_arguments(ARG "" "HEADER" "LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_HEADER})
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
  target_link_libraries(${name} PUBLIC CardwellTestSupport ${ARG_LIBS})
  cardwell_warnings(${name})
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/Subdirectories.cmake)

# cardwell_add_module(<name> SOURCES ... [LIBS ...]): a library of the program (an application
# module or a mode). The program links every one of them whole, since they are reached only
# through the class registry, which their static registrations fill.
function(cardwell_add_module name)
  cardwell_add_library(${name} ${ARGN})
  target_link_libraries(${name} PUBLIC CardwellContracts)
  set_property(GLOBAL APPEND PROPERTY CARDWELL_PROGRAM_MODULES ${name})
endfunction()
