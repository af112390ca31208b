# The player's car around its physics layer: manager, command layer, small car and world
# components, and the chase cameras.
target_sources(game_logic PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/MyPlayerManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlayerMove.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ControlSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FlipHelper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WaterTop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WaterExcept.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepousseLimite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ManageLimit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AddGravity.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DemolitionCar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CameraMove.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CarSmoothFollow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FollowPlayer.cpp)
