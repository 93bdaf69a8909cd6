/*
 * Turns compressed pictures into plain pixel arrays and header facts that tests can compare.
 * Pixels come from the ui decoders and are repacked into bytes, while the layout is read with
 * libjpeg directly and the marker list by walking the bytes. Failure to decode gives an empty
 * optional; the marker walk instead returns what it had gathered so far.
 */
#include "tests/art/decode.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

// jpeglib.h needs FILE declared first.
#include <jpeglib.h>

#include "ui/toolkit/jpeg_picture.h"
#include "ui/toolkit/png_image.h"

namespace art_test {
namespace {

// The manager has to stay the first member: libjpeg holds only a pointer to it, which OnJpegError
// casts back to the whole struct to reach the jump buffer.
struct JpegFailure {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// libjpeg's own error_exit ends the process, and a replacement must not return to the library, so
// this one jumps back to ReadHeader.
void OnJpegError(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegFailure*>(cinfo->err)->jump, 1); }
void Quiet(j_common_ptr, int) {}

// Kept free of objects with destructors, since libjpeg reports errors by longjmp.
bool ReadHeader(art::Bytes data, JpegLayout* layout) {
  jpeg_decompress_struct cinfo;
  JpegFailure failure;
  // This call fills in the whole manager, so the two overrides must come after it.
  cinfo.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = OnJpegError;
  failure.manager.emit_message = Quiet;
  // Set before the decompressor is created, because creating it can already raise an error.
  if (setjmp(failure.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
  // Marker contents are dropped unless requested before the header is read. Exif data sits in
  // APP1, and 0xffff keeps a segment at full length.
  jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xffff);
  jpeg_read_header(&cinfo, TRUE);
  layout->jfif = cinfo.saw_JFIF_marker;
  layout->progressive = cinfo.progressive_mode;
  layout->components = cinfo.num_components;
  layout->all_sampling_1x1 = true;
  for (int c = 0; c < cinfo.num_components; ++c) {
    if (cinfo.comp_info[c].h_samp_factor != 1 || cinfo.comp_info[c].v_samp_factor != 1) {
      layout->all_sampling_1x1 = false;
    }
  }
  layout->restart_interval = cinfo.restart_interval;
  for (jpeg_saved_marker_ptr m = cinfo.marker_list; m != nullptr; m = m->next) {
    // Six bytes of identifier and the eight of a TIFF header make 14; the length test comes first
    // so that the comparisons stay inside the data.
    if (m->marker == JPEG_APP0 + 1 && m->data_length >= 14 && std::memcmp(m->data, "Exif\0\0", 6) == 0 &&
        (std::memcmp(m->data + 6, "II*\0", 4) == 0 || std::memcmp(m->data + 6, "MM\0*", 4) == 0)) {
      layout->exif = true;
    }
  }
  // This frees the component table and the saved markers, so everything needed from them is copied
  // to layout beforehand.
  jpeg_destroy_decompress(&cinfo);
  return true;
}

}  // namespace

std::optional<Image> DecodeJpeg(art::Bytes data) {
  const ui::Bitmap bitmap = ui::DecodeJpeg(data, ui::JpegOutput::Rgb24);
  if (bitmap.Empty()) return std::nullopt;
  Image image{bitmap.Width(), bitmap.Height(), 3, {}};
  image.pixels.reserve(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const ui::Color c = bitmap.Pixel(x, y);
      image.pixels.insert(image.pixels.end(), {ui::Red(c), ui::Green(c), ui::Blue(c)});
    }
  }
  return image;
}

std::optional<JpegLayout> ReadJpegLayout(art::Bytes data) {
  JpegLayout layout;
  if (!ReadHeader(data, &layout)) return std::nullopt;
  return layout;
}

std::vector<int> JpegMarkers(art::Bytes data) {
  std::vector<int> markers;
  if (data.size() < 2 || data[0] != 0xff || data[1] != 0xd8) return markers;
  markers.push_back(0xd8);
  std::size_t at = 2;
  while (at + 4 <= data.size() && data[at] == 0xff) {
    const int marker = data[at + 1];
    markers.push_back(marker);
    // Compressed data follows the scan header and cannot be walked by segment lengths.
    if (marker == 0xda) break;
    // The big-endian length counts its own two bytes but not the marker's. With 00 10 at offset 2,
    // the next marker is at 2 + 2 + 16 = 20.
    at += 2 + (static_cast<std::size_t>(data[at + 2]) << 8 | data[at + 3]);
  }
  return markers;
}

std::optional<Image> DecodePng(art::Bytes data) {
  const ui::ArgbImage argb = ui::DecodePng(data);
  if (argb.pixels.empty()) return std::nullopt;
  Image image{argb.width, argb.height, 4, {}};
  image.pixels.reserve(argb.pixels.size() * 4);
  for (const std::uint32_t p : argb.pixels) {
    // Alpha moves from the top byte to the end: 0xff102030 becomes 10 20 30 ff.
    image.pixels.insert(image.pixels.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                                             static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 24)});
  }
  return image;
}

}  // namespace art_test
