# The point-file readers: LoadLasFile on arbitrary bytes as a LAS/LAZ file, and the text line parsers
# with LoadTextPointFile. Run them with fuzz/import_readers_fuzz.sh.
foreach(target las_reader_fuzz text_line_fuzz)
  add_executable(${target} ${CMAKE_CURRENT_LIST_DIR}/${target}.cpp ${CMAKE_CURRENT_LIST_DIR}/fuzz_file.h)
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(${target} PRIVATE sparvo_code sparvo_warnings)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
endforeach()
