/*
 * Turns finished pictures into JPEG and PNG bytes held in memory. Both entry points first check
 * that the pixel buffer matches the stated size, then call a helper that drives libjpeg or libpng.
 * Library errors arrive by longjmp; each helper catches them with setjmp and returns false, which
 * the entry points turn into an empty vector. The JPEG path also builds an Exif block and passes
 * it on as an APP1 marker.
 */
#include "tools/art/encode.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// jpeglib.h needs FILE declared first.
#include <jpeglib.h>
#include <png.h>

namespace draw_art {
namespace {

void PutU16(std::vector<unsigned char>& out, std::uint16_t v) {
  out.push_back(static_cast<unsigned char>(v & 0xff));
  out.push_back(static_cast<unsigned char>(v >> 8));
}

void PutU32(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<unsigned char>((v >> shift) & 0xff));
}

// A little-endian TIFF with one IFD of two ASCII tags (ImageDescription, Software), after the "Exif" header.
std::vector<unsigned char> ExifSegment(const std::string& description) {
  const std::string software = "zoq-draw-art";
  constexpr std::uint16_t kAscii = 2;
  constexpr std::uint32_t kIfdOffset = 8;
  constexpr std::uint16_t kEntries = 2;
  // Offsets count from the II byte-order mark, not from the Exif header before it. The text starts
  // after the 8-byte TIFF header, the 2-byte entry count, two 12-byte entries and the 4-byte
  // next-IFD link: 8 + 2 + 24 + 4 = 38.
  const std::uint32_t data_offset = kIfdOffset + 2 + kEntries * 12 + 4;
  const std::uint32_t description_count = static_cast<std::uint32_t>(description.size() + 1);
  const std::uint32_t software_count = static_cast<std::uint32_t>(software.size() + 1);

  std::vector<unsigned char> out = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 0x2a, 0};
  PutU32(out, kIfdOffset);
  PutU16(out, kEntries);
  PutU16(out, 0x010e);  // ImageDescription
  PutU16(out, kAscii);
  PutU32(out, description_count);
  PutU32(out, data_offset);
  PutU16(out, 0x0131);  // Software
  PutU16(out, kAscii);
  PutU32(out, software_count);
  PutU32(out, data_offset + description_count);
  PutU32(out, 0);  // no further IFD
  out.insert(out.end(), description.begin(), description.end());
  out.push_back(0);
  out.insert(out.end(), software.begin(), software.end());
  out.push_back(0);
  return out;
}

// The manager must stay the first member: libjpeg hands back only a pointer to it, and OnJpegError
// casts that to the whole struct to reach jump.
struct JpegFailure {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// Replaces libjpeg's default error_exit, which would end the process. It must not return to
// libjpeg, so it jumps back into CompressJpeg.
void OnJpegError(j_common_ptr cinfo) {
  auto* failure = reinterpret_cast<JpegFailure*>(cinfo->err);
  std::longjmp(failure->jump, 1);
}

// Kept free of C++ objects with destructors, since libjpeg reports errors by longjmp.
bool CompressJpeg(const RgbImage& image, int quality, const unsigned char* exif, unsigned exif_size,
                  unsigned char** data, unsigned long* size) {
  jpeg_compress_struct cinfo;
  JpegFailure failure;
  cinfo.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = OnJpegError;
  if (setjmp(failure.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, data, size);
  cinfo.image_width = static_cast<JDIMENSION>(image.width);
  cinfo.image_height = static_cast<JDIMENSION>(image.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  for (int c = 0; c < cinfo.num_components; ++c) {
    // This has to follow jpeg_set_defaults, which would otherwise put back its halved chroma
    // resolution and blur colour edges.
    cinfo.comp_info[c].h_samp_factor = 1;
    cinfo.comp_info[c].v_samp_factor = 1;
  }
  cinfo.dct_method = JDCT_ISLOW;
  cinfo.optimize_coding = TRUE;
  cinfo.restart_in_rows = 1;
  cinfo.write_JFIF_header = TRUE;
  jpeg_start_compress(&cinfo, TRUE);
  // libjpeg accepts extra markers only between jpeg_start_compress and the first scanline.
  jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exif, exif_size);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(
        &image.pixels[static_cast<std::size_t>(cinfo.next_scanline) * static_cast<std::size_t>(image.width) * 3]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

void AppendPngData(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// The vector has nothing to flush, but a null callback would make libpng fall back to its own,
// which treats the io pointer as a FILE.
void FlushPngData(png_structp) {}

bool CompressPng(const RgbaImage& image, std::vector<unsigned char>* out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // An error in a later libpng call comes back here with a nonzero setjmp result; bytes already
  // appended stay in out, so EncodePng drops them.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, AppendPngData, FlushPngData);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    png_write_row(png, &image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) * 4]);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The helpers compute row addresses from width and height alone, so a short buffer would be read
// past its end. A 25 x 25 RGB picture needs exactly 25 * 25 * 3 = 1875 bytes.
bool Valid(int width, int height, std::size_t bytes, int channels) {
  return width > 0 && height > 0 &&
         bytes ==
             static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(channels);
}

}  // namespace

std::vector<unsigned char> EncodeJpeg(const RgbImage& image, int quality, const std::string& description) {
  if (!Valid(image.width, image.height, image.pixels.size(), 3) || quality < 1 || quality > 100) return {};
  const std::vector<unsigned char> exif = ExifSegment(description);
  unsigned char* data = nullptr;
  unsigned long size = 0;
  const bool ok = CompressJpeg(image, quality, exif.data(), static_cast<unsigned>(exif.size()), &data, &size);
  std::vector<unsigned char> out;
  if (ok && data != nullptr) out.assign(data, data + size);
  std::free(data);
  return out;
}

std::vector<unsigned char> EncodePng(const RgbaImage& image) {
  if (!Valid(image.width, image.height, image.pixels.size(), 4)) return {};
  std::vector<unsigned char> out;
  if (!CompressPng(image, &out)) return {};
  return out;
}

}  // namespace draw_art
