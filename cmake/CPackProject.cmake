# Read by cpack at packaging time.
set(SHLIBDEPS_EXECUTABLE "${CMAKE_CURRENT_LIST_DIR}/shlibdeps_without_uno.sh")
