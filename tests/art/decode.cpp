#include "tests/art/decode.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

// jpeglib.h needs FILE declared first.
#include <jpeglib.h>
#include <png.h>

namespace art_test {
namespace {

struct JpegFailure {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void OnJpegError(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegFailure*>(cinfo->err)->jump, 1); }
void Quiet(j_common_ptr, int) {}

// Kept free of objects with destructors, since libjpeg reports errors by longjmp.
bool Decode(art::Bytes data, Image* image, JpegLayout* layout) {
  jpeg_decompress_struct cinfo;
  JpegFailure failure;
  cinfo.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = OnJpegError;
  failure.manager.emit_message = Quiet;
  if (setjmp(failure.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xffff);
  jpeg_read_header(&cinfo, TRUE);
  if (layout != nullptr) {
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
      if (m->marker == JPEG_APP0 + 1 && m->data_length >= 14 && std::memcmp(m->data, "Exif\0\0", 6) == 0 &&
          (std::memcmp(m->data + 6, "II*\0", 4) == 0 || std::memcmp(m->data + 6, "MM\0*", 4) == 0)) {
        layout->exif = true;
      }
    }
  }
  if (image != nullptr) {
    cinfo.scale_num = 1;
    cinfo.scale_denom = 1;
    cinfo.out_color_space = JCS_RGB;
    cinfo.dct_method = JDCT_FLOAT;
    cinfo.do_block_smoothing = TRUE;
    cinfo.quantize_colors = FALSE;
    cinfo.buffered_image = FALSE;
    jpeg_start_decompress(&cinfo);
    image->width = static_cast<int>(cinfo.output_width);
    image->height = static_cast<int>(cinfo.output_height);
    image->channels = cinfo.output_components;
    image->pixels.resize(static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) *
                         static_cast<std::size_t>(image->channels));
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = &image->pixels[static_cast<std::size_t>(cinfo.output_scanline) *
                                    static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->channels)];
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
  }
  jpeg_destroy_decompress(&cinfo);
  return true;
}

}  // namespace

std::optional<Image> DecodeJpeg(art::Bytes data) {
  Image image;
  if (!Decode(data, &image, nullptr)) return std::nullopt;
  return image;
}

std::optional<JpegLayout> ReadJpegLayout(art::Bytes data) {
  JpegLayout layout;
  if (!Decode(data, nullptr, &layout)) return std::nullopt;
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
    if (marker == 0xda) break;
    at += 2 + (static_cast<std::size_t>(data[at + 2]) << 8 | data[at + 3]);
  }
  return markers;
}

std::optional<Image> DecodePng(art::Bytes data) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, data.data(), data.size())) return std::nullopt;
  png.format = PNG_FORMAT_RGBA;
  Image image{static_cast<int>(png.width), static_cast<int>(png.height), 4, {}};
  image.pixels.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
    png_image_free(&png);
    return std::nullopt;
  }
  return image;
}

}  // namespace art_test
