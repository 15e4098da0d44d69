// Reads a LAS or LAZ file with decoders of another project (copc's header parser and point views,
// laz-perf's LAZ decompressor) and prints what they found, one fact per line:
//   header NAME VALUE...
//   point X Y Z XI YI ZI RED GREEN BLUE CLASS SYNTHETIC   (scaled coordinates, then the raw integers)
// Usage: node read_las.js FILE   (node_modules must hold copc and laz-perf; NODE_PATH may point there)
'use strict';
const fs = require('fs');
const { Las } = require('copc');

async function main() {
  const file = new Uint8Array(fs.readFileSync(process.argv[2]));
  const header = Las.Header.parse(file);
  const compressed = (file[104] & 0x80) !== 0;
  const size = header.pointCount * header.pointDataRecordLength;
  const data = compressed
    ? await Las.PointData.decompressFile(file)
    : file.subarray(header.pointDataOffset, header.pointDataOffset + size);
  if (data.byteLength !== size) throw new Error(`point data holds ${data.byteLength} bytes, expected ${size}`);

  const out = [];
  const fields = ['fileSignature', 'fileSourceId', 'globalEncoding', 'majorVersion', 'minorVersion',
    'systemIdentifier', 'generatingSoftware', 'fileCreationDayOfYear', 'fileCreationYear', 'headerLength',
    'pointDataOffset', 'vlrCount', 'pointDataRecordFormat', 'pointDataRecordLength', 'pointCount'];
  for (const name of fields) out.push(`header ${name} ${header[name]}`);
  for (const name of ['scale', 'offset', 'min', 'max']) out.push(`header ${name} ${header[name].join(' ')}`);
  out.push(`header compressed ${compressed ? 1 : 0}`);

  const view = Las.View.create(data, header);
  const get = {};
  for (const name of ['X', 'Y', 'Z', 'Red', 'Green', 'Blue', 'Classification', 'Synthetic'])
    get[name] = view.getter(name);
  const raw = new DataView(data.buffer, data.byteOffset, data.byteLength);
  for (let i = 0; i < view.pointCount; ++i) {
    const at = i * header.pointDataRecordLength;
    out.push(['point', get.X(i), get.Y(i), get.Z(i), raw.getInt32(at, true), raw.getInt32(at + 4, true),
      raw.getInt32(at + 8, true), get.Red(i), get.Green(i), get.Blue(i), get.Classification(i),
      get.Synthetic(i) ? 1 : 0].join(' '));
  }
  process.stdout.write(out.join('\n') + '\n');
}

main().catch((error) => {
  process.stderr.write(`read_las: ${error.message}\n`);
  process.exit(1);
});
