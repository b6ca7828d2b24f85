# The windowed program `qinghe`: the run sequence and the setup hook's caller
# (src/app), our GTK 3 + WebKitGTK 4.1 shell (src/shell), the core, and the
# front-end files under ui/, Brotli-compressed into the executable.
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0)
pkg_check_modules(BROTLIDEC REQUIRED IMPORTED_TARGET libbrotlidec)
pkg_check_modules(BROTLIENC REQUIRED IMPORTED_TARGET libbrotlienc)

# Build-time generator of the stored-file table.
add_executable(qinghe-embed-files ${CMAKE_CURRENT_SOURCE_DIR}/tools/embed_files.cpp)
target_link_libraries(qinghe-embed-files PRIVATE PkgConfig::BROTLIENC)
target_compile_options(qinghe-embed-files PRIVATE ${QINGHE_WARNINGS})

# Whatever is under ui/ is stored, so new front-end files need no change here.
# Hidden files and any node_modules folder are left out.
file(GLOB_RECURSE QINGHE_UI_FILES CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/ui
  ${CMAKE_CURRENT_SOURCE_DIR}/ui/*)
list(FILTER QINGHE_UI_FILES EXCLUDE REGEX "(^|/)(\\.|node_modules/)")
list(SORT QINGHE_UI_FILES)
list(TRANSFORM QINGHE_UI_FILES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ui/ OUTPUT_VARIABLE QINGHE_UI_PATHS)
set(QINGHE_STORED_FILES_CPP ${CMAKE_CURRENT_BINARY_DIR}/generated/stored_files_table.cpp)
add_custom_command(OUTPUT ${QINGHE_STORED_FILES_CPP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND qinghe-embed-files ${CMAKE_CURRENT_SOURCE_DIR}/ui ${QINGHE_STORED_FILES_CPP} ${QINGHE_UI_FILES}
  DEPENDS qinghe-embed-files ${QINGHE_UI_PATHS}
  COMMENT "Storing the front-end files"
  VERBATIM)

# The application icon: one SVG (its character drawn as paths, so no font is
# needed), rendered at build time to the PNG sizes that the desktop's icon
# theme and the window ask for. The PNGs are installed and also stored in the
# executable as the window's icon.
find_program(QINGHE_RSVG_CONVERT rsvg-convert)
if(NOT QINGHE_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert (Debian package librsvg2-bin) renders the application icon; it was not found")
endif()
set(QINGHE_ICON_SVG ${CMAKE_CURRENT_SOURCE_DIR}/packaging/cn.qinghe.casebook.svg)
set(QINGHE_ICON_SIZES 48 128 256)
set(QINGHE_ICON_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated/icons)
set(QINGHE_ICON_PNGS "")
foreach(size IN LISTS QINGHE_ICON_SIZES)
  add_custom_command(OUTPUT ${QINGHE_ICON_DIR}/${size}.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QINGHE_ICON_DIR}
    COMMAND ${QINGHE_RSVG_CONVERT} --width=${size} --height=${size} --format=png
      --output=${QINGHE_ICON_DIR}/${size}.png ${QINGHE_ICON_SVG}
    DEPENDS ${QINGHE_ICON_SVG}
    COMMENT "Rendering the ${size} px application icon"
    VERBATIM)
  list(APPEND QINGHE_ICON_PNGS ${QINGHE_ICON_DIR}/${size}.png)
endforeach()
set(QINGHE_ICON_TABLE_CPP ${CMAKE_CURRENT_BINARY_DIR}/generated/application_icon_images.cpp)
list(JOIN QINGHE_ICON_SIZES "," QINGHE_ICON_SIZE_TEXT)
add_custom_command(OUTPUT ${QINGHE_ICON_TABLE_CPP}
  COMMAND ${CMAKE_COMMAND} -DPNG_DIR=${QINGHE_ICON_DIR} -DSIZES=${QINGHE_ICON_SIZE_TEXT}
    -DOUTPUT=${QINGHE_ICON_TABLE_CPP} -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/embed_icons.cmake
  DEPENDS ${QINGHE_ICON_PNGS} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/embed_icons.cmake
  COMMENT "Storing the application icon"
  VERBATIM)

# The shell: the only code that includes GTK or WebKit headers.
file(GLOB QINGHE_SHELL_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/shell/*.cpp)
add_library(qinghe_shell STATIC ${QINGHE_SHELL_SOURCES} ${QINGHE_STORED_FILES_CPP} ${QINGHE_ICON_TABLE_CPP})
target_link_libraries(qinghe_shell PUBLIC qinghe_core PkgConfig::WEBKIT PRIVATE PkgConfig::BROTLIDEC)
target_compile_options(qinghe_shell PRIVATE ${QINGHE_WARNINGS})

add_executable(qinghe
  ${CMAKE_CURRENT_SOURCE_DIR}/src/app/qinghe_main.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/app/run_app.cpp)
target_link_libraries(qinghe PRIVATE qinghe_shell)
target_compile_options(qinghe PRIVATE ${QINGHE_WARNINGS})

include(cmake/packaging.cmake)

# Start-up benchmark baseline: a bare WebKitGTK window on a static page.
if(QINGHE_BENCH)
  add_executable(qinghe-bench-bare-window ${CMAKE_CURRENT_SOURCE_DIR}/bench/startup/bare_window.cpp)
  target_link_libraries(qinghe-bench-bare-window PRIVATE PkgConfig::WEBKIT)
  target_compile_options(qinghe-bench-bare-window PRIVATE ${QINGHE_WARNINGS})
  # The schema and program versions its stand-in answers, from the headers and
  # definitions of the core, without linking the core.
  target_include_directories(qinghe-bench-bare-window PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_compile_definitions(qinghe-bench-bare-window PRIVATE QINGHE_VERSION="${PROJECT_VERSION}")
endif()
