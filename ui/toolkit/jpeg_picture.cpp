/*
 * Turns compressed JPEG bytes into an RGB bitmap through libjpeg and makes them drawable as a
 * Graphic. The registered reader wraps the bytes in a JpegImage; the first call to Pixels,
 * directly or from Draw, decodes them with the output mode current at that moment and keeps the
 * result. libjpeg reports fatal errors through a callback that must not return, so DecodeJpeg owns
 * the decoder state and buffers, while the inner function jumps out of libjpeg and reports plain
 * failure.
 */
#include "ui/toolkit/jpeg_picture.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace ui {

namespace {

JpegOutput jpegOutput = JpegOutput::Rgb24;

struct ErrorManager {
    // Must stay the first member: EscapeOnError casts libjpeg's pointer to it back to the whole
    // struct.
    jpeg_error_mgr base;
    std::jmp_buf escape;
};

[[noreturn]] void EscapeOnError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->escape, 1);
}

// Replaces libjpeg's default, which prints to stderr.
void IgnoreMessage(j_common_ptr) {}

// Kept apart from anything with a destructor: longjmp leaves this frame.
bool DecodeInto(jpeg_decompress_struct& cinfo, ErrorManager& errors, PictureData data, JpegOutput output,
                Bitmap& result, std::vector<JSAMPLE>& row) {
    if (setjmp(errors.escape) != 0) {
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);
    // Checked before the decoder sizes its buffers, which for a progressive picture hold it whole.
    if (static_cast<long long>(cinfo.image_width) * cinfo.image_height > kMaxPicturePixels) {
        return false;
    }

    // Set after jpeg_read_header, which fills in defaults that would overwrite these.
    cinfo.scale_num = 1;
    cinfo.scale_denom = 1;
    cinfo.out_color_space = JCS_RGB;
    cinfo.dct_method = JDCT_FLOAT;
    cinfo.do_block_smoothing = TRUE;
    cinfo.buffered_image = FALSE;
    if (output == JpegOutput::Palette8) {
        cinfo.quantize_colors = TRUE;
        cinfo.desired_number_of_colors = 236;
    } else {
        cinfo.quantize_colors = FALSE;
    }
    jpeg_start_decompress(&cinfo);

    const int width = static_cast<int>(cinfo.output_width);
    const int height = static_cast<int>(cinfo.output_height);
    const int components = cinfo.output_components;
    result = Bitmap(width, height);
    row.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(components));
    while (cinfo.output_scanline < cinfo.output_height) {
        // Taken before the read, which advances output_scanline.
        const int y = static_cast<int>(cinfo.output_scanline);
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&cinfo, rows, 1);
        Color* out = result.Row(y);
        for (int x = 0; x < width; ++x) {
            if (cinfo.quantize_colors) {
                // Quantised rows hold one colour map index per pixel, other rows three bytes: 640
                // pixels take 640 or 1920.
                const int index = row[static_cast<std::size_t>(x)];
                out[x] = Rgb(cinfo.colormap[0][index], cinfo.colormap[1][index], cinfo.colormap[2][index]);
            } else {
                const JSAMPLE* p = &row[static_cast<std::size_t>(x) * 3];
                out[x] = Rgb(p[0], p[1], p[2]);
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

std::unique_ptr<Graphic> ReadJpeg(PictureData data) { return std::make_unique<JpegImage>(data); }

}  // namespace

void SetJpegOutput(JpegOutput output) { jpegOutput = output; }
JpegOutput CurrentJpegOutput() { return jpegOutput; }

Bitmap DecodeJpeg(PictureData data, JpegOutput output) {
    Bitmap result;
    if (data.empty()) {
        return result;
    }
    jpeg_decompress_struct cinfo{};
    ErrorManager errors{};
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = EscapeOnError;
    errors.base.output_message = IgnoreMessage;
    std::vector<JSAMPLE> row;
    const bool ok = DecodeInto(cinfo, errors, data, output, result, row);
    // Runs on success and failure alike; as cinfo starts zeroed, it does nothing if creation
    // itself failed.
    jpeg_destroy_decompress(&cinfo);
    // A failure midway can leave a partly filled result, so a new empty bitmap goes out instead.
    if (!ok) {
        return Bitmap();
    }
    return result;
}

const Bitmap& JpegImage::Pixels() {
    if (!decoded_) {
        pixels_ = DecodeJpeg(data_, CurrentJpegOutput());
        // Set after a failed decode too, so bad data is not tried again.
        decoded_ = true;
    }
    return pixels_;
}

void JpegImage::Draw(Canvas& canvas, Point at) { canvas.Draw(at, Pixels()); }

JpegPictureFormat::JpegPictureFormat() {
    RegisterPictureFormat("jpeg", ReadJpeg);
    RegisterPictureFormat("jpg", ReadJpeg);
}

JpegPictureFormat::~JpegPictureFormat() {
    // Naming the reader leaves another reader's registration of the same extension in place.
    UnregisterPictureFormat("jpg", ReadJpeg);
    UnregisterPictureFormat("jpeg", ReadJpeg);
}

}  // namespace ui

