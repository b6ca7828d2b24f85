# The windowed program. Until the native shell exists this builds a placeholder
# that prepares the workspace and says that the window is not built yet.
add_executable(qinghe ${CMAKE_CURRENT_SOURCE_DIR}/src/app/placeholder_main.cpp)
target_link_libraries(qinghe PRIVATE qinghe_core)
target_compile_options(qinghe PRIVATE ${QINGHE_WARNINGS})
