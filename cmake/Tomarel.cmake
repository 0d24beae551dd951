# Common settings of the project's own targets.
function(tomarel_target_defaults target)
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS QT_NO_FOREACH QT_USE_QSTRINGBUILDER)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
endfunction()

# One static library per folder of src/, from every .cpp file there.
# A folder's sources, with those of the subfolders named after the name
# (subfolders that are libraries of their own are not named).
function(tomarel_library name)
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(_sub ${ARGN})
    file(GLOB _sub_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${_sub}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${_sub}/*.h)
    list(APPEND _sources ${_sub_sources})
  endforeach()
  add_library(${name} STATIC ${_sources})
  tomarel_target_defaults(${name})
endfunction()

# One test executable per tests/<folder>/test_*.cpp, linked with the libraries given.
function(tomarel_tests folder)
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  foreach(_src ${_tests})
    get_filename_component(_name ${_src} NAME_WE)
    set(_exe ${folder}_${_name})
    add_executable(${_exe} ${_src})
    tomarel_target_defaults(${_exe})
    target_link_libraries(${_exe} PRIVATE tomarel_testmain ${ARGN})
    # A file whose tests run on both engines is two entries, so that the
    # server's half runs beside the SQLite half.
    file(READ ${_src} _text)
    if(_text MATCHES "TOMAREL_ON_BOTH_ENGINES\\(")
      add_test(NAME ${folder}.${_name} COMMAND ${_exe} --gtest_filter=-*/Server)
      add_test(NAME ${folder}.${_name}.server COMMAND ${_exe} --gtest_filter=*/Server)
      set(_entries ${folder}.${_name} ${folder}.${_name}.server)
    else()
      add_test(NAME ${folder}.${_name} COMMAND ${_exe})
      set(_entries ${folder}.${_name})
    endif()
    set_tests_properties(${_entries} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
      TIMEOUT 600)
  endforeach()
endfunction()
