# The update server's version reply and the news page's list items.
add_executable(http_reply_fuzz ${CMAKE_CURRENT_LIST_DIR}/http_reply_fuzz.cpp
                               ${CMAKE_SOURCE_DIR}/source/prefs/version_compare.cpp
                               ${CMAKE_SOURCE_DIR}/source/prefs/news_items.cpp)
target_include_directories(http_reply_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/source ${CMAKE_SOURCE_DIR}/host/include)
target_compile_options(http_reply_fuzz PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
                                               -fno-omit-frame-pointer)
target_link_options(http_reply_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(http_reply_fuzz PRIVATE sparvo_warnings)
