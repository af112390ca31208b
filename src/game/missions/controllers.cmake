# The story missions' controllers, one folder of their own.
add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/controllers)
