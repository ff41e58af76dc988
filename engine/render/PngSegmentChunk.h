#pragma once
// The segment table of a big sprite file, as the asset build writes it and the quick decoder reads it.
//
// The image data of such a file is still one ordinary zlib stream, but it is flushed in full
// (byte-aligned, the window forgotten) at the start of every segment, and the first row of each
// segment is filtered without the row above (filter None or Sub). A segment can therefore be
// inflated and unfiltered on its own, and the segments of one image side by side.
//
// The table is a private ancillary chunk before the image data, so every other PNG reader skips it
// (its name says ancillary, private, and not to be copied by an editor that changes the image data):
//
//   "sgMT"  entries of 8 bytes, one per segment in order, each two big-endian 32-bit numbers:
//             the offset of the segment in the image data (the IDAT chunks' bodies joined,
//             the zlib header included: the first segment starts at 2) and its first row
//             (the first segment starts at row 0).
//
// A segment ends where the next begins; the last ends before the stream's 4-byte checksum.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace eng::png {

inline constexpr std::string_view kSegmentChunk = "sgMT";
inline constexpr std::size_t kSegmentEntryBytes = 8;
// The first segment's offset: right after the two-byte zlib header (no preset dictionary).
inline constexpr std::uint32_t kFirstSegmentOffset = 2;

}  // namespace eng::png
