// The LAS 1.2 header the benchmarks' own files and bare loops write.
#pragma once

#include <laszip/laszip_api.h>

// Fills the header for a LAS 1.2 file: header size and point-data offset are both 227 bytes, so no
// variable-length records sit between them, and a 0.01 scale stores every coordinate as whole
// hundredths.
inline void SetBenchLasHeader(laszip_header_struct& header, laszip_U8 pointFormat, laszip_U16 recordLength,
                              laszip_U32 points, double xOffset, double yOffset) {
  header.version_major = 1;
  header.version_minor = 2;
  header.header_size = 227;
  header.offset_to_point_data = 227;
  header.point_data_format = pointFormat;
  header.point_data_record_length = recordLength;
  header.number_of_point_records = points;
  header.x_scale_factor = header.y_scale_factor = header.z_scale_factor = 0.01;
  header.x_offset = xOffset;
  header.y_offset = yOffset;
  header.z_offset = 0.0;
}
