# Installing and packaging the windowed program. `cmake --install` puts it
# where a desktop finds it; `cpack -G DEB` from a Release build makes the
# Debian package, whose dependencies are the runtime libraries the program
# links (found by dpkg-shlibdeps) and the few programs and fonts it uses.
include(GNUInstallDirs)

set(QINGHE_APP_ID cn.qinghe.casebook)
install(TARGETS qinghe RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/${QINGHE_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/${QINGHE_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${QINGHE_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size IN LISTS QINGHE_ICON_SIZES)
  install(FILES ${QINGHE_ICON_DIR}/${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${QINGHE_APP_ID}.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qinghe)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "青禾案簿维护者")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "青禾案簿：律师个人本地案卷工作台")
set(CPACK_PACKAGE_DESCRIPTION "供执业律师一人使用的本地案卷工作台：案件台账、材料归档、日程与期限、办案日志与报告。\
全部数据保存在本机的一个工作区文件夹中，不联网。")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "青禾案簿维护者")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the program needs beyond the libraries it links: the CJK font its page
# is drawn in, the desktop's opener for "open" and "reveal", and Mesa's GL
# drivers for the web view's compositing (only a recommendation of WebKitGTK).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk, xdg-utils, libgl1-mesa-dri")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-color-emoji")
include(CPack)
