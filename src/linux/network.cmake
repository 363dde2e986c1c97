# HTTP over Qt Network; WebSockets over Qt WebSockets; plain TCP streams over Qt Network; the
# network path over Qt's network information; the local networks over Qt's interface list.
find_package(Qt6 REQUIRED COMPONENTS Network WebSockets)
lumaro_library(linux_network
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/QtHttpTransport.cpp ${CMAKE_CURRENT_LIST_DIR}/QtWebSocketClient.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtStreamSockets.cpp ${CMAKE_CURRENT_LIST_DIR}/QtNetworkPath.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtLocalNetworks.cpp
  LINKS lumaro_platform
  PRIVATE_LINKS Qt6::Network Qt6::WebSockets)
